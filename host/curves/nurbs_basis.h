#pragma once
// B-spline basis functions on a knot vector: the clamped knot vector of evenly spaced knots, the
// knot span that holds a parameter, and the basis functions with their derivatives.
#include <cstddef>
#include <vector>

namespace host {

// The clamped knot vector with evenly spaced interior knots on [0, 1] for `controlPointCount`
// control points of `degree`: degree + 1 zeros, the interior knots, degree + 1 ones.
// Preconditions: degree >= 1 and controlPointCount >= degree + 1.
std::vector<double> OpenUniformKnots(int controlPointCount, int degree);

// The index i of the knot span [knots[i], knots[i + 1]) that holds u, with knots[i] < knots[i + 1]
// and degree <= i < controlPointCount. A u at or beyond the end of the knot vector gives the last
// span, one at or before its start the first, so the span is always valid (u not a number gives
// the first). Preconditions: a validated clamped knot vector of controlPointCount + degree + 1.
int FindKnotSpan(const std::vector<double>& knots, int degree, int controlPointCount, double u);

// Number of doubles of scratch that BasisFunctionDerivatives needs for `degree`.
constexpr std::size_t BasisScratchSize(int degree) {
  return static_cast<std::size_t>((degree + 1) * (degree + 1) + 4 * (degree + 1));
}

// The values and derivatives up to `derivativeCount` of the degree + 1 basis functions that are
// nonzero on knot span `span`, at u: ders[k * (degree + 1) + j] is the k-th derivative of the
// basis function of control point span - degree + j. ders holds (derivativeCount + 1) *
// (degree + 1) doubles and scratch BasisScratchSize(degree); derivatives above the degree are 0.
void BasisFunctionDerivatives(const std::vector<double>& knots, int span, double u, int degree,
                              int derivativeCount, double* ders, double* scratch);

}  // namespace host
