#pragma once

#include "sdk/math/quaternion.h"
#include "spine/release.h"

namespace spine {

// Spherical interpolation from `from` (t = 0) to `to` (t = 1) WITHOUT a choice of the shorter
// arc: the dot product d is used with its sign and unclamped, so for d < 0 it takes the longer
// arc, and |d| > 1 gives NaN. The result is not normalised. d == 1 exactly goes to the host's
// CQuaternion::Slerp (which takes the shorter arc), as does a NaN d in V1_7; in V1_5 a NaN d gives
// NaN in every component.
XSI::MATH::CQuaternion SlerpDirect(XSI::MATH::CQuaternion from, XSI::MATH::CQuaternion to, double t,
                                   Release release);

}  // namespace spine
