#pragma once
// Warnings about a rig's property sets, from what the host saw the plug-in read: a parameter the
// plug-in reads and a set lacks (it gets an empty value: 0, false or no curve), and a parameter
// of a set that no operator reads. Both are usually a misspelt name, so each names the nearest
// name on the other side ("did you mean").
#include <cstddef>
#include <vector>

#include "host/host.h"
#include "runner/rig_report.h"

namespace runner {

// A warning for each missing read that the observations recorded from index `reported` on, for
// `frame`; `reported` is moved past them, so each set and name is reported once.
void WarnMissingParameters(const host::Observation& observed, const host::Scene& scene, int frame,
                           std::size_t& reported, std::vector<RigWarning>& warnings);

// A warning for each parameter that nothing has read, of each property set connected to an
// input of one of `operators`; `missing` are the reads of parameters that sets lack, in the order
// first read (Observation::missingParameterReads).
void WarnUnreadParameters(const std::vector<host::ItemHandle>& operators,
                          const std::vector<host::MissingParameterRead>& missing,
                          std::vector<RigWarning>& warnings);

}  // namespace runner
