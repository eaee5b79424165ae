/*
 * Builds evenly spaced clamped knots, finds the span that holds a parameter, and computes the
 * basis functions and their derivatives on that span. The span index ties the last two together:
 * it selects the degree + 1 functions that matter, and its nonzero width keeps the divisors
 * positive. No state is shared, and the evaluation writes to the caller's buffers without checking
 * their size.
 */
#include "host/curves/nurbs_basis.h"

#include <algorithm>

namespace host {

std::vector<double> OpenUniformKnots(int controlPointCount, int degree) {
  std::vector<double> knots(static_cast<std::size_t>(controlPointCount + degree + 1), 0.0);
  // Five points of degree 2 give 3 segments and the knots 0, 0, 0, 1/3, 2/3, 1, 1, 1.
  const int segments = controlPointCount - degree;
  for (int i = 1; i < segments; ++i) {
    knots[static_cast<std::size_t>(degree + i)] =
        static_cast<double>(i) / static_cast<double>(segments);
  }
  std::fill(knots.end() - (degree + 1), knots.end(), 1.0);
  return knots;
}

int FindKnotSpan(const std::vector<double>& knots, int degree, int controlPointCount, double u) {
  const int last = controlPointCount - 1;
  if (u >= knots[static_cast<std::size_t>(last + 1)]) {
    return last;
  }
  if (!(u > knots[static_cast<std::size_t>(degree)])) {
    return degree;
  }
  // Bisection keeps knots[low] <= u < knots[high].
  int low = degree;
  int high = last + 1;
  while (high - low > 1) {
    const int mid = low + (high - low) / 2;
    if (u < knots[static_cast<std::size_t>(mid)]) {
      high = mid;
    } else {
      // Equality moves low up, so a repeated knot yields its last copy and a span of nonzero
      // width.
      low = mid;
    }
  }
  return low;
}

void BasisFunctionDerivatives(const std::vector<double>& knots, int span, double u, int degree,
                              int derivativeCount, double* ders, double* scratch) {
  const int p = degree;
  const int width = p + 1;
  // ndu holds the basis values in its upper triangle and the knot differences in its lower one.
  double* ndu = scratch;
  double* left = ndu + width * width;
  double* right = left + width;
  double* a0 = right + width;
  double* a1 = a0 + width;
  const double* U = knots.data();

  ndu[0] = 1.0;
  // Pass j raises the degree from j - 1 to j; `saved` carries the term that each function shares
  // with the next.
  for (int j = 1; j <= p; ++j) {
    left[j] = u - U[span + 1 - j];
    right[j] = U[span + j] - u;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      ndu[j * width + r] = right[r + 1] + left[j - r];
      const double temp = ndu[r * width + j - 1] / ndu[j * width + r];
      ndu[r * width + j] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    ndu[j * width + j] = saved;
  }
  for (int j = 0; j <= p; ++j) {
    ders[j] = ndu[j * width + p];
  }

  const int n = std::min(derivativeCount, p);
  for (int r = 0; r <= p; ++r) {
    // Row k of the derivative coefficients needs only row k - 1, so two rows are swapped.
    double* previous = a0;
    double* current = a1;
    previous[0] = 1.0;
    for (int k = 1; k <= n; ++k) {
      double d = 0.0;
      const int rk = r - k;
      const int pk = p - k;
      if (r >= k) {
        current[0] = previous[0] / ndu[(pk + 1) * width + rk];
        d = current[0] * ndu[rk * width + pk];
      }
      // These bounds skip lower-degree functions that vanish on the span. For p = 2, r = 0, k = 2
      // they are 2 and 1, so the loop is empty.
      const int j1 = rk >= -1 ? 1 : -rk;
      const int j2 = r - 1 <= pk ? k - 1 : p - r;
      for (int j = j1; j <= j2; ++j) {
        current[j] = (previous[j] - previous[j - 1]) / ndu[(pk + 1) * width + rk + j];
        d += current[j] * ndu[(rk + j) * width + pk];
      }
      if (r <= pk) {
        current[k] = -previous[k - 1] / ndu[(pk + 1) * width + r];
        d += current[k] * ndu[r * width + pk];
      }
      ders[k * width + r] = d;
      std::swap(previous, current);
    }
  }
  // The factors p, p(p - 1) and so on were left out above; degree 3 gives 3, 6, 6.
  double factor = p;
  for (int k = 1; k <= n; ++k) {
    for (int j = 0; j <= p; ++j) {
      ders[k * width + j] *= factor;
    }
    factor *= p - k;
  }
  for (int k = n + 1; k <= derivativeCount; ++k) {
    std::fill(ders + k * width, ders + (k + 1) * width, 0.0);
  }
}

}  // namespace host
