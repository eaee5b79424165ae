#pragma once
// The sine and cosine of one angle, as the C library's sin and cos give them.
#include <cmath>

namespace XSI {
namespace MATH {
namespace detail {

// sine = sin(angle), cosine = cos(angle), radians. The compiler fuses the two calls on one angle
// into the library's sincos, which gives the same bits. On 32-bit x86 the library's sincos is the
// slower one (measured on an AMD EPYC: 135 ns against 60 ns for sin and cos apart; where the two
// cost the same, apart costs nothing more), so there the cosine's angle is hidden from the
// compiler and the two are called apart. On 64-bit machines the fused call is the faster one
// (10 ns against 16 ns). The project's own 32-bit builds also turn off the two builtins
// (CMakeLists.txt); this keeps a plug-in built against the installed headers without that flag
// from the fused call as well.
inline void SineAndCosine(double angle, double& sine, double& cosine) {
#if defined(__i386__) && defined(__GNUC__)
  double cosineAngle = angle;
#if defined(__SSE2_MATH__)
  asm("" : "+x"(cosineAngle));
#else
  asm("" : "+m"(cosineAngle));
#endif
  sine = std::sin(angle);
  cosine = std::cos(cosineAngle);
#else
  sine = std::sin(angle);
  cosine = std::cos(angle);
#endif
}

}  // namespace detail
}  // namespace MATH
}  // namespace XSI
