/*
 * Blends two quaternions with sine weights taken from the angle between them, leaving to the host
 * slerp the case d == 1, where the sine would be zero.
 */
#include "spine/slerp_direct.h"

#include <cmath>

namespace spine {

using XSI::MATH::CQuaternion;

CQuaternion SlerpDirect(CQuaternion from, CQuaternion to, double t, Release release) {
  const double d = from.GetX() * to.GetX() + from.GetY() * to.GetY() + from.GetZ() * to.GetZ() +
                   from.GetW() * to.GetW();
  if (d == 1.0 || (release == Release::V1_7 && std::isnan(d))) {
    CQuaternion result;
    result.Slerp(from, to, t);
    return result;
  }
  const double theta = std::acos(d);
  const double k = 1.0 / std::sin(theta);
  // With d = -0.5 and t = 0.5, theta is 120 degrees and both weights are sin(60) / sin(120) = 1.
  const double a = std::sin((1.0 - t) * theta) * k;
  const double b = std::sin(t * theta) * k;
  return CQuaternion(a * from.GetX() + b * to.GetX(), a * from.GetY() + b * to.GetY(),
                     a * from.GetZ() + b * to.GetZ(), a * from.GetW() + b * to.GetW());
}

}  // namespace spine
