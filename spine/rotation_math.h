#pragma once

#include "sdk/math/matrix3.h"
#include "sdk/math/matrix4.h"
#include "sdk/math/quaternion.h"
#include "sdk/math/vector3.h"
#include "spine/release.h"

// The spine's own small math layer. Its arithmetic, down to the order of the products, is part of
// the result the vertebrae see, so it is written out here rather than taken from the host. The
// small products are inline: they sit in the hot loops of the spline and vertebra evaluations.
namespace spine {

// The Hamilton product p (x) q: the rotation q first, then p.
inline XSI::MATH::CQuaternion HamiltonProduct(const XSI::MATH::CQuaternion& p,
                                              const XSI::MATH::CQuaternion& q) {
  const double px = p.GetX(), py = p.GetY(), pz = p.GetZ(), pw = p.GetW();
  const double qx = q.GetX(), qy = q.GetY(), qz = q.GetZ(), qw = q.GetW();
  const double w = pw * qw - px * qx - py * qy - pz * qz;
  const double x = pw * qx + qw * px + py * qz - pz * qy;
  const double y = pw * qy + qw * py + pz * qx - px * qz;
  const double z = pw * qz + qw * pz + px * qy - py * qx;
  return XSI::MATH::CQuaternion(x, y, z, w);
}

// (-x, -y, -z, w): the inverse rotation of a unit quaternion.
inline XSI::MATH::CQuaternion Conjugate(const XSI::MATH::CQuaternion& q) {
  return XSI::MATH::CQuaternion(-q.GetX(), -q.GetY(), -q.GetZ(), q.GetW());
}

// True when all three components are zero (of either sign).
inline bool IsZeroVector(const XSI::MATH::CVector3& v) {
  return v.GetX() == 0.0 && v.GetY() == 0.0 && v.GetZ() == 0.0;
}

// The row vector v times m: v' = v * M.
inline XSI::MATH::CVector3 MultiplyVectorByMatrix(const XSI::MATH::CVector3& v,
                                                  const XSI::MATH::CMatrix3& matrix) {
  const double* m = matrix.Get();
  const double x = v.GetX(), y = v.GetY(), z = v.GetZ();
  return XSI::MATH::CVector3(x * m[0] + y * m[3] + z * m[6], x * m[1] + y * m[4] + z * m[7],
                             x * m[2] + y * m[5] + z * m[8]);
}

// The point [x y z 1] times m, then divided by the resulting w: V1_7 multiplies by 1 / w, V1_5
// divides by w.
XSI::MATH::CVector3 TransformPoint(const XSI::MATH::CVector3& point, const XSI::MATH::CMatrix4& m,
                                   Release release);

// The vector part of q (x) (v, 0) (x) conj(q): v turned by the unit quaternion q.
XSI::MATH::CVector3 RotateVector(const XSI::MATH::CQuaternion& q, const XSI::MATH::CVector3& v);

}  // namespace spine
