#pragma once

#include <cmath>

#include "sdk/math/matrix3.h"
#include "sdk/math/quaternion.h"
#include "sdk/math/sine_cosine.h"
#include "sdk/math/vector3.h"

// Conventions of the math types: sdk/math/math.h.

namespace XSI {
namespace MATH {

// A rotation, held as a quaternion. Conversions to and from an axis and angle, Euler angles and
// a rotation matrix.
class CRotation {
 public:
  // The identity.
  CRotation() = default;
  // Keeps `quaternion` as it is, as SetFromQuaternion does.
  explicit CRotation(const CQuaternion& quaternion) : quaternion_(quaternion) {}

  // Right-handed rotation by `angle` radians about `axis`, the quaternion
  // (u sin(angle/2), cos(angle/2)) with u = axis / |axis|. The axis need not be of unit length and
  // may be of any finite length: one whose squared length would overflow or underflow is scaled
  // by a power of two first. A zero axis gives the identity.
  // Inline because the spine calls it for every sample: out of line, the axis and the result
  // would pass through memory and stall on their way.
  CRotation& SetFromAxisAngle(const CVector3& axis, double angle) {
    const double lengthSquared = axis.GetLengthSquared();
    // The normal range of doubles, written out so that the header needs no <cfloat>.
    if (!(lengthSquared >= 0x1p-1022 && lengthSquared <= 0x1.fffffffffffffp1023)) {
      quaternion_ = ExtremeAxisAngle(axis, angle);
      return *this;
    }
    const double halfAngle = 0.5 * angle;
    // sin(+-0) is +-0 and cos(+-0) is 1 exactly, so a zero angle (an untwisted sample) needs no
    // call for them.
    double sine = halfAngle, cosine = 1.0;
    if (halfAngle != 0.0) {
      detail::SineAndCosine(halfAngle, sine, cosine);
    }
    const double scale = sine / std::sqrt(lengthSquared);
    quaternion_.Set(axis.GetX() * scale, axis.GetY() * scale, axis.GetZ() * scale, cosine);
    return *this;
  }

  // The quaternion of this rotation, exactly as it was set.
  CQuaternion GetQuaternion() const { return quaternion_; }
  // Keeps `quaternion` as it is; it should be of unit length.
  CRotation& SetFromQuaternion(const CQuaternion& quaternion) {
    quaternion_ = quaternion;
    return *this;
  }

  // Euler angles (x, y, z) in radians, X applied first, then Y, then Z; the split is that of
  // CQuaternion::GetXYZAnglesValues.
  CVector3 GetXYZAngles() const;
  // The rotation about X by angles.x, then about Y by angles.y, then about Z by angles.z (radians).
  CRotation& SetFromXYZAngles(const CVector3& angles);

  // The rotation matrix in row-vector form: row r is the image of axis r. Inline, as are the
  // matrix of a transformation and the matrix's constructor: a vertebra asks for one on every
  // evaluation.
  CMatrix3 GetMatrix() const {
    const double x = quaternion_.GetX(), y = quaternion_.GetY();
    const double z = quaternion_.GetZ(), w = quaternion_.GetW();
    return CMatrix3(1.0 - 2.0 * (y * y + z * z), 2.0 * (x * y + w * z), 2.0 * (x * z - w * y),
                    2.0 * (x * y - w * z), 1.0 - 2.0 * (x * x + z * z), 2.0 * (y * z + w * x),
                    2.0 * (x * z + w * y), 2.0 * (y * z - w * x), 1.0 - 2.0 * (x * x + y * y));
  }

  // Exact comparison of the quaternions.
  bool operator==(const CRotation& other) const { return quaternion_ == other.quaternion_; }
  bool operator!=(const CRotation& other) const { return !(*this == other); }

 private:
  // The quaternion SetFromAxisAngle gives for an axis of zero length, or one whose squared length
  // leaves the normal range of doubles. Static, so that an inline caller's rotation need not be
  // kept in memory for it.
  static CQuaternion ExtremeAxisAngle(const CVector3& axis, double angle);

  CQuaternion quaternion_;
};

}  // namespace MATH
}  // namespace XSI
