#pragma once
// The check of a curve object's scaling: the vertebra operator carries the curve's points into the
// world with the whole transform, but the spline operator turns the curve's direction with the
// rotation alone, so under a scaling that is not the same along every axis the vertebrae's axes
// turn off the curve they sit on.
#include <optional>
#include <string>

#include "runner/rig_report.h"

namespace runner {

// A warning naming the curve object `name` when its global `scaling` differs between its axes in
// `frame`; none for a uniform scaling. A held finding: over a run of frames it is told once.
std::optional<RigWarning> CheckCurveScaling(const std::string& name, const Vector3& scaling,
                                            int frame);

}  // namespace runner
