#include "runner/outputs/chain_weights.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace runner {

ChainPlace NearestOnChain(const std::vector<Vector3>& joints, const Vector3& point) {
  ChainPlace best;
  best.distance = std::numeric_limits<double>::infinity();
  const std::size_t segments = joints.size() > 1 ? joints.size() - 1 : joints.size();
  for (std::size_t s = 0; s < segments; ++s) {
    const Vector3& a = joints[s];
    const Vector3& b = joints.size() > 1 ? joints[s + 1] : joints[s];
    double ab2 = 0.0;
    double apab = 0.0;
    for (std::size_t i = 0; i < 3; ++i) {
      ab2 += (b[i] - a[i]) * (b[i] - a[i]);
      apab += (point[i] - a[i]) * (b[i] - a[i]);
    }
    const double along = ab2 > 0.0 ? std::clamp(apab / ab2, 0.0, 1.0) : 0.0;
    double d2 = 0.0;
    for (std::size_t i = 0; i < 3; ++i) {
      const double nearest = a[i] + along * (b[i] - a[i]);
      d2 += (point[i] - nearest) * (point[i] - nearest);
    }
    const double distance = std::sqrt(d2);
    if (distance < best.distance) {
      best = {s, along, distance};
    }
  }
  return best;
}

Influences BlendAt(const ChainPlace& place, std::size_t jointCount) {
  Influences influences;
  const auto first = static_cast<std::uint32_t>(place.segment);
  // A weight that rounds to 0 is no influence: the vertex follows one vertebra.
  if (jointCount < 2 || place.along <= 0.0 || static_cast<float>(1.0 - place.along) == 1.0f) {
    influences.joints[0] = first;
    influences.weights[0] = 1.0f;
  } else if (place.along >= 1.0 || static_cast<float>(place.along) == 1.0f) {
    influences.joints[0] = first + 1;
    influences.weights[0] = 1.0f;
  } else {
    // The larger weight, from 0.5 to 1, rounded to single precision; the smaller is 1 minus it,
    // which single precision holds exactly there, so that the two sum to exactly 1.
    const float larger = static_cast<float>(std::max(place.along, 1.0 - place.along));
    const float smaller = 1.0f - larger;
    influences.joints = {first, first + 1, 0, 0};
    influences.weights = place.along >= 0.5 ? std::array<float, 4>{smaller, larger, 0.0f, 0.0f}
                                            : std::array<float, 4>{larger, smaller, 0.0f, 0.0f};
  }
  return influences;
}

}  // namespace runner
