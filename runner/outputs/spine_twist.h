#pragma once
// How far each vertebra of a chain is twisted about the curve: the turn about its own Y axis
// (the curve's direction) that the frame carried from the chain's first vertebra, without
// twisting, does not make.
#include <cstddef>
#include <vector>

#include "runner/rig_report.h"

namespace runner {

// For the vertebrae `chain` (indices into `vertebrae`, in order along the curve), each one's
// twist in degrees relative to the first: the first's frame is carried from vertebra to vertebra
// by the smallest turn of its Y axis onto the next one's, and each step adds the signed turn
// about the next Y axis that is left (-180 to 180 degrees a step, so the sum can pass a turn).
std::vector<double> TwistAlongChain(const std::vector<VertebraPose>& vertebrae,
                                    const std::vector<std::size_t>& chain);

}  // namespace runner
