#include "sdk/math/transformation.h"

namespace XSI {
namespace MATH {

CTransformation& CTransformation::SetRotationFromXYZAngles(const CVector3& angles) {
  rotation_.SetFromXYZAngles(angles);
  return *this;
}

CMatrix4 CTransformation::GetMatrix4() const {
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

}  // namespace MATH
}  // namespace XSI
