/*
 * Builds, replaces and compares 4x4 matrices as sixteen values in row order; Set goes through the
 * constructor, so both share one element order.
 */
#include "sdk/math/matrix4.h"

#include <algorithm>

namespace XSI {
namespace MATH {

CMatrix4::CMatrix4(double m0, double m1, double m2, double m3, double m4, double m5, double m6,
                   double m7, double m8, double m9, double m10, double m11, double m12, double m13,
                   double m14, double m15)
    : m_{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15} {}

CMatrix4& CMatrix4::Set(double m0, double m1, double m2, double m3, double m4, double m5, double m6,
                        double m7, double m8, double m9, double m10, double m11, double m12,
                        double m13, double m14, double m15) {
  *this = CMatrix4(m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15);
  return *this;
}

bool CMatrix4::operator==(const CMatrix4& other) const {
  // 0.0 matches -0.0, while a NaN element makes a matrix unequal even to itself.
  return std::equal(m_, m_ + 16, other.m_);
}

}  // namespace MATH
}  // namespace XSI
