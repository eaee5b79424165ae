#include "sdk/math/quaternion.h"

#include <cmath>

#include "sdk/math/power_of_two_scaling.h"
#include "sdk/math/rotation.h"

namespace XSI {
namespace MATH {

CQuaternion& CQuaternion::SetFromRotation(const CRotation& rotation) {
  *this = rotation.GetQuaternion();
  return *this;
}

CQuaternion& CQuaternion::Normalize() {
  const double lengthSquared = x_ * x_ + y_ * y_ + z_ * z_ + w_ * w_;
  if (scaling::SumOfSquaresIsSafe(lengthSquared)) {
    const double length = std::sqrt(lengthSquared);
    return Set(x_ / length, y_ / length, z_ / length, w_ / length);
  }
  // Squares that overflow or underflow: scaled by a power of two first, which is exact.
  double q[4] = {x_, y_, z_, w_};
  const double largest = scaling::LargestMagnitude(q);
  if (largest == 0.0) {
    return *this;
  }
  if (std::isfinite(largest)) {
    scaling::ScaleToUnitRange(q, largest);
  }
  const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  return Set(q[0] / length, q[1] / length, q[2] / length, q[3] / length);
}

CQuaternion& CQuaternion::Conjugate() {
  return Set(-x_, -y_, -z_, w_);
}

CQuaternion& CQuaternion::Slerp(const CQuaternion& a, const CQuaternion& b, double t) {
  const double dot = a.x_ * b.x_ + a.y_ * b.y_ + a.z_ * b.z_ + a.w_ * b.w_;
  const double sign = dot < 0.0 ? -1.0 : 1.0;
  const double bx = sign * b.x_, by = sign * b.y_, bz = sign * b.z_, bw = sign * b.w_;
  // The angle between the two 4-vectors from their difference and sum: accurate for nearly equal
  // inputs, where acos of the dot product would lose half of its digits.
  const double dx = a.x_ - bx, dy = a.y_ - by, dz = a.z_ - bz, dw = a.w_ - bw;
  const double sx = a.x_ + bx, sy = a.y_ + by, sz = a.z_ + bz, sw = a.w_ + bw;
  const double theta = 2.0 * std::atan2(std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw),
                                        std::sqrt(sx * sx + sy * sy + sz * sz + sw * sw));
  if (theta == 0.0) {
    *this = a;
    return *this;
  }
  const double sinTheta = std::sin(theta);
  const double weightA = std::sin((1.0 - t) * theta) / sinTheta;
  const double weightB = std::sin(t * theta) / sinTheta;
  return Set(weightA * a.x_ + weightB * bx, weightA * a.y_ + weightB * by,
             weightA * a.z_ + weightB * bz, weightA * a.w_ + weightB * bw);
}

void CQuaternion::GetXYZAnglesValues(double& x, double& y, double& z) const {
  // Elements of the column-vector matrix Rz(z) * Ry(y) * Rx(x) (the transpose of the row-vector
  // matrix of CRotation::GetMatrix), written with cy = cos(y) and so on.
  const double cyCz = 1.0 - 2.0 * (y_ * y_ + z_ * z_);  // (0,0)
  const double cySz = 2.0 * (x_ * y_ + w_ * z_);        // (1,0)
  const double sinY = 2.0 * (w_ * y_ - x_ * z_);        // -(2,0)
  const double cySx = 2.0 * (y_ * z_ + w_ * x_);        // (2,1)
  const double cyCx = 1.0 - 2.0 * (x_ * x_ + y_ * y_);  // (2,2)
  // Of the two Euler triples of a rotation, take the one with cos(x) >= 0; cos(y) then carries
  // the sign, so y covers the whole turn.
  const double sign = cyCx < 0.0 ? -1.0 : 1.0;
  const double cosY = sign * std::sqrt(cyCz * cyCz + cySz * cySz);
  y = std::atan2(sinY, cosY);
  if (std::abs(cosY) > 1e-12) {
    x = std::atan2(sign * cySx, sign * cyCx);
    z = std::atan2(sign * cySz, sign * cyCz);
  } else {
    // Gimbal lock: only x + z or x - z is defined; put it all in x.
    const double cx = 1.0 - 2.0 * (x_ * x_ + z_ * z_);  // (1,1) when z = 0
    const double sx = 2.0 * (w_ * x_ - y_ * z_);        // -(1,2) when z = 0
    x = std::atan2(sx, cx);
    z = 0.0;
  }
}

}  // namespace MATH
}  // namespace XSI
