#pragma once

#include "sdk/math/matrix3.h"
#include "sdk/math/matrix4.h"
#include "sdk/math/quaternion.h"
#include "sdk/math/rotation.h"
#include "sdk/math/vector3.h"

// Conventions of the math types: sdk/math/math.h.

namespace XSI {
namespace MATH {

/// A transformation of scaling, then rotation, then translation (in that order applied to a row
/// vector: v' = v * S * R + T).
class CTransformation {
 public:
  /// Scaling (1, 1, 1), identity rotation, zero translation.
  CTransformation() = default;

  ///@{
  /// The scaling factors along X, Y and Z.
  CVector3 GetScaling() const { return scaling_; }
  CTransformation& SetScaling(const CVector3& scaling) {
    scaling_ = scaling;
    return *this;
  }
  ///@}
  ///@{
  /// The translation in scene units.
  CVector3 GetTranslation() const { return translation_; }
  CTransformation& SetTranslation(const CVector3& translation) {
    translation_ = translation;
    return *this;
  }
  ///@}

  ///@{
  /// The rotation as it was set.
  CRotation GetRotation() const { return rotation_; }
  CTransformation& SetRotation(const CRotation& rotation) {
    rotation_ = rotation;
    return *this;
  }
  ///@}
  /// The rotation quaternion exactly as it was set.
  CQuaternion GetRotationQuaternion() const { return rotation_.GetQuaternion(); }
  /// Keeps `quaternion` as it is; it should be of unit length.
  CTransformation& SetRotationFromQuaternion(const CQuaternion& quaternion) {
    rotation_.SetFromQuaternion(quaternion);
    return *this;
  }
  /// The rotation alone as a matrix in row-vector form (no scaling).
  CMatrix3 GetRotationMatrix3() const { return rotation_.GetMatrix(); }
  /// Euler angles in radians, as CRotation::GetXYZAngles.
  CVector3 GetRotationXYZAngles() const { return rotation_.GetXYZAngles(); }
  /// Euler angles in radians, as CRotation::SetFromXYZAngles.
  CTransformation& SetRotationFromXYZAngles(const CVector3& angles);

  /// The 4x4 matrix of scaling, then rotation, then translation, for row vectors: row r (0 to 2) is
  /// row r of the rotation matrix times scaling component r, row 3 is the translation, and the last
  /// column is (0, 0, 0, 1).
  CMatrix4 GetMatrix4() const {
    // Row vectors: v * S * R + T. S scales row r of R by its own component, T becomes row 3.
    const CMatrix3 r = rotation_.GetMatrix();
    const double s[3] = {scaling_.GetX(), scaling_.GetY(), scaling_.GetZ()};
    CMatrix4 m;
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 3; ++column) {
        m.SetValue(row, column, s[row] * r.GetValue(row, column));
      }
    }
    m.SetValue(3, 0, translation_.GetX());
    m.SetValue(3, 1, translation_.GetY());
    m.SetValue(3, 2, translation_.GetZ());
    return m;
  }

 private:
  CVector3 scaling_{1.0, 1.0, 1.0};
  CRotation rotation_;
  CVector3 translation_;
};

}  // namespace MATH
}  // namespace XSI
