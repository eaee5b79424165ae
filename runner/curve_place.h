#pragma once
// Where things sit along a curve object's curve, in world space.
#include <vector>

#include "host/curves/nurbs_curve.h"
#include "runner/rig_report.h"
#include "sdk/math/matrix4.h"

namespace runner {

// A point of the curve's own space carried into world space by the curve object's 4x4 matrix
// (row vector times matrix, then the homogeneous divide).
Vector3 ToWorld(const host::Point3& point, const XSI::MATH::CMatrix4& matrix);

// `count` (at least 2) points of the curve at even percentages from 0 to 100, in world space.
std::vector<Vector3> SampleCurve(const host::NurbsCurve& curve, const XSI::MATH::CMatrix4& matrix,
                                 int count);

// The percentage (0 to 100) of the curve point nearest to the world-space `position`: the best
// of 400 even samples, refined by golden-section search between its neighbours to about 1e-9
// percent. A position on the curve gives its own percentage; off the curve, the nearest point's.
double NearestCurvePercentage(const host::NurbsCurve& curve, const XSI::MATH::CMatrix4& matrix,
                              const Vector3& position);

// The curve's direction at `percentage` in world space: its unit tangent carried by the matrix's
// rotation and scaling, normalised again. Zero where the curve stands still.
Vector3 CurveDirection(const host::NurbsCurve& curve, const XSI::MATH::CMatrix4& matrix,
                       double percentage);

}  // namespace runner
