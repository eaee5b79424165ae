#include "sdk/math/rotation.h"

#include <cmath>

namespace XSI {
namespace MATH {

CVector3 CRotation::GetXYZAngles() const {
  double x, y, z;
  quaternion_.GetXYZAnglesValues(x, y, z);
  return CVector3(x, y, z);
}

CRotation& CRotation::SetFromXYZAngles(const CVector3& angles) {
  // The product Rz * Ry * Rx of the three half-angle quaternions, written out.
  const double sx = std::sin(0.5 * angles.GetX()), cx = std::cos(0.5 * angles.GetX());
  const double sy = std::sin(0.5 * angles.GetY()), cy = std::cos(0.5 * angles.GetY());
  const double sz = std::sin(0.5 * angles.GetZ()), cz = std::cos(0.5 * angles.GetZ());
  quaternion_.Set(sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz,
                  cx * cy * sz - sx * sy * cz, cx * cy * cz + sx * sy * sz);
  return *this;
}


}  // namespace MATH
}  // namespace XSI
