#include "spine/rotation_math.h"

namespace spine {

using XSI::MATH::CMatrix4;
using XSI::MATH::CQuaternion;
using XSI::MATH::CVector3;

CVector3 TransformPoint(const CVector3& point, const CMatrix4& matrix, Release release) {
  const double* m = matrix.Get();
  const double x = point.GetX(), y = point.GetY(), z = point.GetZ();
  const double tx = x * m[0] + y * m[4] + z * m[8] + m[12];
  const double ty = x * m[1] + y * m[5] + z * m[9] + m[13];
  const double tz = x * m[2] + y * m[6] + z * m[10] + m[14];
  const double tw = x * m[3] + y * m[7] + z * m[11] + m[15];
  // An affine matrix gives w = 1 exactly, and dividing by 1 or multiplying by 1 / 1 changes no
  // bit: the point is taken as it is, without waiting for a division.
  if (tw == 1.0) {
    return CVector3(tx, ty, tz);
  }
  if (release == Release::V1_5) {
    return CVector3(tx / tw, ty / tw, tz / tw);
  }
  const double reciprocal = 1.0 / tw;
  return CVector3(tx * reciprocal, ty * reciprocal, tz * reciprocal);
}

CVector3 RotateVector(const CQuaternion& q, const CVector3& v) {
  // A quarter turn about z, (0, 0, 0.7071, 0.7071), takes (1, 0, 0) to (0, 1, 0).
  const CQuaternion turned = HamiltonProduct(
      HamiltonProduct(q, CQuaternion(v.GetX(), v.GetY(), v.GetZ(), 0.0)), Conjugate(q));
  return CVector3(turned.GetX(), turned.GetY(), turned.GetZ());
}

}  // namespace spine
