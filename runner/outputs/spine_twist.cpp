#include "runner/outputs/spine_twist.h"

#include "runner/quaternion_math.h"

namespace runner {

std::vector<double> TwistAlongChain(const std::vector<VertebraPose>& vertebrae,
                                    const std::vector<std::size_t>& chain) {
  std::vector<double> twist;
  twist.reserve(chain.size());
  for (std::size_t k = 0; k < chain.size(); ++k) {
    if (k == 0) {
      twist.push_back(0.0);
      continue;
    }
    const Quaternion before = NormalisedQuaternion(vertebrae[chain[k - 1]].rotation);
    const Quaternion now = NormalisedQuaternion(vertebrae[chain[k]].rotation);
    const Vector3 axis = Normalised(YAxisOf(now));
    const Quaternion carried = Multiply(RotationBetween(YAxisOf(before), axis), before);
    twist.push_back(twist.back() + TurnAboutDegrees(carried, now, axis));
  }
  return twist;
}

}  // namespace runner
