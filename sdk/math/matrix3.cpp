/*
 * Replaces or compares all nine elements of a 3x3 matrix at once.
 */
#include "sdk/math/matrix3.h"

#include <algorithm>

namespace XSI {
namespace MATH {

CMatrix3& CMatrix3::Set(double m0, double m1, double m2, double m3, double m4, double m5, double m6,
                        double m7, double m8) {
  *this = CMatrix3(m0, m1, m2, m3, m4, m5, m6, m7, m8);
  return *this;
}

bool CMatrix3::operator==(const CMatrix3& other) const {
  // A NaN element makes a matrix unequal even to itself.
  return std::equal(m_, m_ + 9, other.m_);
}

}  // namespace MATH
}  // namespace XSI
