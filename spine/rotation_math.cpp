#include "spine/rotation_math.h"

namespace spine {

using XSI::MATH::CMatrix3;
using XSI::MATH::CMatrix4;
using XSI::MATH::CQuaternion;
using XSI::MATH::CVector3;

CQuaternion HamiltonProduct(const CQuaternion& p, const CQuaternion& q) {
  const double px = p.GetX(), py = p.GetY(), pz = p.GetZ(), pw = p.GetW();
  const double qx = q.GetX(), qy = q.GetY(), qz = q.GetZ(), qw = q.GetW();
  const double w = pw * qw - px * qx - py * qy - pz * qz;
  const double x = pw * qx + qw * px + py * qz - pz * qy;
  const double y = pw * qy + qw * py + pz * qx - px * qz;
  const double z = pw * qz + qw * pz + px * qy - py * qx;
  return CQuaternion(x, y, z, w);
}

CQuaternion Conjugate(const CQuaternion& q) {
  return CQuaternion(-q.GetX(), -q.GetY(), -q.GetZ(), q.GetW());
}

double DotProduct(const CVector3& a, const CVector3& b) {
  return a.GetX() * b.GetX() + a.GetY() * b.GetY() + a.GetZ() * b.GetZ();
}

CVector3 CrossProduct(const CVector3& a, const CVector3& b) {
  return CVector3(a.GetY() * b.GetZ() - a.GetZ() * b.GetY(),
                  a.GetZ() * b.GetX() - a.GetX() * b.GetZ(),
                  a.GetX() * b.GetY() - a.GetY() * b.GetX());
}

bool IsZeroVector(const CVector3& v) {
  return v.GetX() == 0.0 && v.GetY() == 0.0 && v.GetZ() == 0.0;
}

CVector3 MultiplyVectorByMatrix(const CVector3& v, const CMatrix3& matrix) {
  const double* m = matrix.Get();
  const double x = v.GetX(), y = v.GetY(), z = v.GetZ();
  return CVector3(x * m[0] + y * m[3] + z * m[6], x * m[1] + y * m[4] + z * m[7],
                  x * m[2] + y * m[5] + z * m[8]);
}

CVector3 TransformPoint(const CVector3& point, const CMatrix4& matrix, Release release) {
  const double* m = matrix.Get();
  const double x = point.GetX(), y = point.GetY(), z = point.GetZ();
  const double tx = x * m[0] + y * m[4] + z * m[8] + m[12];
  const double ty = x * m[1] + y * m[5] + z * m[9] + m[13];
  const double tz = x * m[2] + y * m[6] + z * m[10] + m[14];
  const double tw = x * m[3] + y * m[7] + z * m[11] + m[15];
  if (release == Release::V1_5) {
    return CVector3(tx / tw, ty / tw, tz / tw);
  }
  const double reciprocal = 1.0 / tw;
  return CVector3(tx * reciprocal, ty * reciprocal, tz * reciprocal);
}

CVector3 RotateVector(const CQuaternion& q, const CVector3& v) {
  const CQuaternion turned = HamiltonProduct(
      HamiltonProduct(q, CQuaternion(v.GetX(), v.GetY(), v.GetZ(), 0.0)), Conjugate(q));
  return CVector3(turned.GetX(), turned.GetY(), turned.GetZ());
}

}  // namespace spine
