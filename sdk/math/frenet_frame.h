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

/// A curve's unit tangent, normal and binormal at a point, each x, y, z.
struct FrenetVectors {
  double tangent[3];   ///< dC/ds, of unit length, or zero
  double normal[3];    ///< towards the centre of curvature, of unit length, or zero
  double binormal[3];  ///< tangent x normal
};

// From the first and second derivatives d1 and d2 of a curve with respect to its parameter: the
// unit tangent dC/ds, zero where the speed |d1| is not above `vanishingSpeed`; the unit normal,
// towards the centre of curvature, and the binormal tangent x normal, both zero where the part of
// d2 across the tangent (times speed squared) is not above `vanishingBend` times speed squared.
// Inline and free of effects, and returned as a value (which the compiler keeps in registers, not
// in memory it must write), so that a caller who reads only the tangent (or nothing) pays for no
// more, and the calls that made d1 and d2 can be dropped with it.
inline FrenetVectors FrenetFrame(const double d1[3], const double d2[3], double vanishingSpeed,
                                 double vanishingBend) {
  FrenetVectors frame{};
  const double speedSquared = d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2];
  const double speed = PureSquareRoot(speedSquared);
  if (!(speed > vanishingSpeed)) {
    return frame;
  }
  const double inverseSpeed = 1.0 / speed;
  for (int i = 0; i < 3; ++i) {
    frame.tangent[i] = inverseSpeed * d1[i];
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
    return frame;
  }
  const double inverseBend = 1.0 / bendLength;
  for (int i = 0; i < 3; ++i) {
    frame.normal[i] = inverseBend * bend[i];
  }
  const double* t = frame.tangent;
  const double* n = frame.normal;
  frame.binormal[0] = t[1] * n[2] - t[2] * n[1];
  frame.binormal[1] = t[2] * n[0] - t[0] * n[2];
  frame.binormal[2] = t[0] * n[1] - t[1] * n[0];
  return frame;
}

}  // namespace detail
}  // namespace MATH
}  // namespace XSI
