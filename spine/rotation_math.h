#pragma once

#include "sdk/math/matrix3.h"
#include "sdk/math/matrix4.h"
#include "sdk/math/quaternion.h"
#include "sdk/math/vector3.h"
#include "spine/release.h"

// The spine's own small math layer. Its arithmetic, down to the order of the products, is part of
// the result the vertebrae see, so it is written out here rather than taken from the host.
namespace spine {

// The Hamilton product p (x) q: the rotation q first, then p.
XSI::MATH::CQuaternion HamiltonProduct(const XSI::MATH::CQuaternion& p,
                                       const XSI::MATH::CQuaternion& q);

// (-x, -y, -z, w): the inverse rotation of a unit quaternion.
XSI::MATH::CQuaternion Conjugate(const XSI::MATH::CQuaternion& q);

// a . b
double DotProduct(const XSI::MATH::CVector3& a, const XSI::MATH::CVector3& b);

// a x b, right-handed, not normalised.
XSI::MATH::CVector3 CrossProduct(const XSI::MATH::CVector3& a, const XSI::MATH::CVector3& b);

// True when all three components are zero (of either sign).
bool IsZeroVector(const XSI::MATH::CVector3& v);

// The row vector v times m: v' = v * M.
XSI::MATH::CVector3 MultiplyVectorByMatrix(const XSI::MATH::CVector3& v,
                                           const XSI::MATH::CMatrix3& m);

// The point [x y z 1] times m, then divided by the resulting w: V1_7 multiplies by 1 / w, V1_5
// divides by w.
XSI::MATH::CVector3 TransformPoint(const XSI::MATH::CVector3& point, const XSI::MATH::CMatrix4& m,
                                   Release release);

// The vector part of q (x) (v, 0) (x) conj(q): v turned by the unit quaternion q.
XSI::MATH::CVector3 RotateVector(const XSI::MATH::CQuaternion& q, const XSI::MATH::CVector3& v);

}  // namespace spine
