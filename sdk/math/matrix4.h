#pragma once

// Conventions of the math types: sdk/math/math.h.

namespace XSI {
namespace MATH {

/// A 4x4 matrix of sixteen doubles stored row by row: element (r, c) at index 4r + c.
/// Points multiply it on the left as rows [x y z 1]; the translation lies in row 3 (indices 12, 13,
/// 14) and an affine matrix has the last column (0, 0, 0, 1).
class CMatrix4 {
 public:
  /// The identity.
  CMatrix4() = default;
  /// Sixteen values row by row.
  CMatrix4(double m0, double m1, double m2, double m3, double m4, double m5, double m6, double m7,
           double m8, double m9, double m10, double m11, double m12, double m13, double m14,
           double m15);

  /// Row and column from 0 to 3; no range check.
  double GetValue(int row, int column) const { return m_[4 * row + column]; }
  /// Row and column from 0 to 3; no range check.
  void SetValue(int row, int column, double value) { m_[4 * row + column] = value; }
  /// The sixteen values row by row.
  const double* Get() const { return m_; }
  /// Sixteen values row by row.
  CMatrix4& Set(double m0, double m1, double m2, double m3, double m4, double m5, double m6,
                double m7, double m8, double m9, double m10, double m11, double m12, double m13,
                double m14, double m15);

  ///@{
  /// Exact, element-wise comparison.
  bool operator==(const CMatrix4& other) const;
  bool operator!=(const CMatrix4& other) const { return !(*this == other); }
  ///@}

 private:
  double m_[16] = {1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0};
};

static_assert(sizeof(CMatrix4) == 128, "CMatrix4 is exactly sixteen doubles");

}  // namespace MATH
}  // namespace XSI
