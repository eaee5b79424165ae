#pragma once
// The tangent, normal and binormal of a curve at a point, from its first two derivatives there.
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace XSI {
namespace MATH {
namespace detail {

// The correctly rounded square root, as std::sqrt gives it, but free of effects (std::sqrt may
// set errno), so that a compiler drops it when its result goes unused.
inline double PureSquareRoot(double x) {
#if defined(__SSE2__)
  return _mm_cvtsd_f64(_mm_sqrt_pd(_mm_set_sd(x)));
#else
  return std::sqrt(x);
#endif
}

// From the first and second derivatives d1 and d2 of a curve with respect to its parameter: the
// unit tangent dC/ds, zero where the speed |d1| is not above `vanishingSpeed`; the unit normal,
// towards the centre of curvature, and the binormal tangent x normal, both zero where the part of
// d2 across the tangent (times speed squared) is not above `vanishingBend` times speed squared.
// Vectors are x, y, z. Inline and free of effects, so that a caller who reads only the tangent
// (or nothing) pays for no more.
inline void FrenetFrame(const double d1[3], const double d2[3], double vanishingSpeed,
                        double vanishingBend, double tangent[3], double normal[3],
                        double binormal[3]) {
  for (int i = 0; i < 3; ++i) {
    tangent[i] = normal[i] = binormal[i] = 0.0;
  }
  const double speedSquared = d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2];
  const double speed = PureSquareRoot(speedSquared);
  if (!(speed > vanishingSpeed)) {
    return;
  }
  const double inverseSpeed = 1.0 / speed;
  for (int i = 0; i < 3; ++i) {
    tangent[i] = inverseSpeed * d1[i];
  }
  // The part of the acceleration across the tangent, times speed squared.
  const double along = d2[0] * d1[0] + d2[1] * d1[1] + d2[2] * d1[2];
  double bend[3];
  for (int i = 0; i < 3; ++i) {
    bend[i] = speedSquared * d2[i] - along * d1[i];
  }
  const double bendLength =
      PureSquareRoot(bend[0] * bend[0] + bend[1] * bend[1] + bend[2] * bend[2]);
  if (!(bendLength > vanishingBend * speedSquared)) {
    return;
  }
  const double inverseBend = 1.0 / bendLength;
  for (int i = 0; i < 3; ++i) {
    normal[i] = inverseBend * bend[i];
  }
  binormal[0] = tangent[1] * normal[2] - tangent[2] * normal[1];
  binormal[1] = tangent[2] * normal[0] - tangent[0] * normal[2];
  binormal[2] = tangent[0] * normal[1] - tangent[1] * normal[0];
}

}  // namespace detail
}  // namespace MATH
}  // namespace XSI
