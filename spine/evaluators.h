#pragma once

#include "sdk/math/vector3.h"
#include "spine/function_ref.h"

namespace spine {

// The curve's point at a percentage of its length (0 at its start, 100 at its end), in the curve
// object's own space.
using CurveEvaluator = FunctionRef<XSI::MATH::CVector3(double percentage)>;

// The curve's tangent at a percentage of its length, in the curve object's own space.
using TangentEvaluator = FunctionRef<XSI::MATH::CVector3(double percentage)>;

// A profile that shapes a setting along the spine: a value at an abscissa in percent.
using Profile = FunctionRef<double(double abscissa)>;

}  // namespace spine
