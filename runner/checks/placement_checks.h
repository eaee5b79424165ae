#pragma once
// Checks of the settings that decide where vertebrae sit and how they scale, before the first
// frame, for mistakes that collapse or bend a spine without any other sign:
// - a chain placed by one setting while IDControled says the other: with IDControled on every
//   vertebra's ID is 0 while their Percentage differ (or off, every Percentage 0 while their IDs
//   differ), so every vertebra sits at 0 %;
// - an along-the-curve profile (ScaleY, ScaleXZ, ScaleAlongCurve) whose keys all lie within the
//   first percent, as when it is keyed over 0..1 instead of 0..100.
#include <string>
#include <vector>

#include "host/host.h"
#include "runner/rig_report.h"

namespace runner {

// The warnings of the vertebra and spline operators among `operators` (others are left out),
// once per property set they read, in the order the sets are first read.
std::vector<RigWarning> CheckPlacementSettings(const std::vector<const host::Operator*>& operators);

// What an argument of `command` that names nothing costs the rig ("the automatic twist ... is
// lost"); empty when nothing particular is known of it.
std::string MissingArgumentCost(const std::string& command, std::size_t argument);

}  // namespace runner
