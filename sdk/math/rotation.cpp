#include "sdk/math/rotation.h"

#include <cmath>

#include "sdk/math/power_of_two_scaling.h"

namespace XSI {
namespace MATH {

CQuaternion CRotation::ExtremeAxisAngle(const CVector3& axis, double angle) {
  double u[3] = {axis.GetX(), axis.GetY(), axis.GetZ()};
  const double largest = scaling::LargestMagnitude(u);
  if (largest == 0.0) {
    return CQuaternion();
  }
  if (std::isfinite(largest)) {
    scaling::ScaleToUnitRange(u, largest);
  }
  const double halfAngle = 0.5 * angle;
  double sine, cosine;
  detail::SineAndCosine(halfAngle, sine, cosine);
  const double scale = sine / std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  return CQuaternion(u[0] * scale, u[1] * scale, u[2] * scale, cosine);
}

CVector3 CRotation::GetXYZAngles() const {
  double x, y, z;
  quaternion_.GetXYZAnglesValues(x, y, z);
  return CVector3(x, y, z);
}

CRotation& CRotation::SetFromXYZAngles(const CVector3& angles) {
  // The product Rz * Ry * Rx of the three half-angle quaternions, written out.
  double sx, cx, sy, cy, sz, cz;
  detail::SineAndCosine(0.5 * angles.GetX(), sx, cx);
  detail::SineAndCosine(0.5 * angles.GetY(), sy, cy);
  detail::SineAndCosine(0.5 * angles.GetZ(), sz, cz);
  quaternion_.Set(sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz,
                  cx * cy * sz - sx * sy * cz, cx * cy * cz + sx * sy * sz);
  return *this;
}

}  // namespace MATH
}  // namespace XSI
