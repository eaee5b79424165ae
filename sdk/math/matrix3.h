#pragma once

// Conventions of the math types: sdk/math/math.h.

namespace XSI {
namespace MATH {

/// A 3x3 matrix of nine doubles stored row by row: element (r, c) at index 3r + c.
/// Vectors multiply it on the left as rows, so row r of a rotation matrix is the image of axis r.
class CMatrix3 {
 public:
  /// The identity.
  CMatrix3() = default;
  /// Nine values row by row.
  CMatrix3(double m0, double m1, double m2, double m3, double m4, double m5, double m6, double m7,
           double m8)
      : m_{m0, m1, m2, m3, m4, m5, m6, m7, m8} {}

  /// Row and column from 0 to 2; no range check.
  double GetValue(int row, int column) const { return m_[3 * row + column]; }
  /// Row and column from 0 to 2; no range check.
  void SetValue(int row, int column, double value) { m_[3 * row + column] = value; }
  /// The nine values row by row.
  const double* Get() const { return m_; }
  /// Nine values row by row.
  CMatrix3& Set(double m0, double m1, double m2, double m3, double m4, double m5, double m6,
                double m7, double m8);

  ///@{
  /// Exact, element-wise comparison.
  bool operator==(const CMatrix3& other) const;
  bool operator!=(const CMatrix3& other) const { return !(*this == other); }
  ///@}

 private:
  double m_[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
};

static_assert(sizeof(CMatrix3) == 72, "CMatrix3 is exactly nine doubles");

}  // namespace MATH
}  // namespace XSI
