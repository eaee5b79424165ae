#pragma once
// The chains of a frame's vertebrae: a chain is the vertebrae whose operators read one blob, the
// table that one spline operator writes.
#include <cstddef>
#include <vector>

#include "runner/rig_report.h"

namespace runner {

// Indices into `vertebrae`, one list per chain in the order the chains first appear, each in
// order along its curve (by place; vertebrae without a finite place follow, in command order).
// Vertebrae not written in the frame belong to no chain.
std::vector<std::vector<std::size_t>> ChainsOf(const std::vector<VertebraPose>& vertebrae);

}  // namespace runner
