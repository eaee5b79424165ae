#pragma once
// Lengths of vectors whose squares leave the range of doubles. Multiplying by a power of two is
// exact, so scaling a vector until its largest component lies in [1, 2) keeps its direction to
// the last bit while its squared length becomes safe to form.
#include <algorithm>
#include <cfloat>
#include <cmath>

namespace XSI {
namespace MATH {
namespace scaling {

/// Whether a sum of squares can be used as it is: neither overflowed nor below the normal range,
/// where it would have lost digits or vanished.
inline bool SumOfSquaresIsSafe(double sumOfSquares) {
  return sumOfSquares >= DBL_MIN && sumOfSquares <= DBL_MAX;
}

/// The largest magnitude among `values`.
template <std::size_t N>
double LargestMagnitude(const double (&values)[N]) {
  double largest = 0.0;
  for (const double value : values) {
    largest = std::max(largest, std::fabs(value));
  }
  return largest;
}

/// Divides every value by the power of two that brings `largest` (finite and above 0) into [1, 2).
template <std::size_t N>
void ScaleToUnitRange(double (&values)[N], double largest) {
  const int exponent = std::ilogb(largest);
  for (double& value : values) {
    value = std::ldexp(value, -exponent);
  }
}

}  // namespace scaling
}  // namespace MATH
}  // namespace XSI
