#include "runner/checks/curve_scaling.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runner/checks/warning_runs.h"

namespace runner {
namespace {

// Scalings this close (relative) count as the same, beyond the rounding of a composed transform.
constexpr double kSameScaling = 1e-9;

}  // namespace

std::optional<RigWarning> CheckCurveScaling(const std::string& name, const Vector3& scaling,
                                            int frame) {
  const double largest = std::max({scaling[0], scaling[1], scaling[2]});
  const double smallest = std::min({scaling[0], scaling[1], scaling[2]});
  if (!(largest - smallest > kSameScaling * std::max(std::fabs(largest), std::fabs(smallest)))) {
    return std::nullopt;
  }
  const double magnitudeLargest =
      std::max({std::fabs(scaling[0]), std::fabs(scaling[1]), std::fabs(scaling[2])});
  const double magnitudeSmallest =
      std::min({std::fabs(scaling[0]), std::fabs(scaling[1]), std::fabs(scaling[2])});
  const double ratio = magnitudeLargest / magnitudeSmallest;
  static const std::string kTurnsOff =
      ", so the vertebrae turn off the curve: their axes follow its direction turned by the "
      "object's rotation alone (scale the curve object evenly, or move its points instead)";
  char given[96];
  std::snprintf(given, sizeof given, "its scaling (%g, %g, %g) is not uniform", scaling[0],
                scaling[1], scaling[2]);
  return HeldWarning(frame, ratio, "curve object " + name, given + kTurnsOff,
                     "its scaling is not uniform (its largest {} times its smallest)" + kTurnsOff);
}

}  // namespace runner
