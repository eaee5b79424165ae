#pragma once

#include <cstdint>

#include "sdk/math/matrix4.h"
#include "sdk/math/quaternion.h"
#include "sdk/math/transformation.h"
#include "sdk/math/vector3.h"
#include "spine/evaluators.h"
#include "spine/release.h"
#include "spine/spline_sample_table.h"

namespace spine {

// The settings of one vertebra evaluation.
struct VertebraSettings {
  // Percentage along the curve (0 to 100), used only when IDControled is false.
  float Percentage = 0.0f;
  // Index of the vertebra in the spine, 0 for the first.
  std::int32_t ID = 0;
  // True: the percentage comes from ID and the lengths of the vertebrae before it.
  bool IDControled = false;
  // True: the scale factor is shaped by the ScaleAlongCurve profile.
  bool DoScaleAlongCurve = false;
  // Base scale factor of every vertebra.
  double VertebraScale = 1.0;
  // Number of vertebrae in the spine; scales the profile's abscissa in the ID mode.
  std::int32_t VertebraCount = 0;
};

// Where a vertebra sits and how large it is.
struct VertebraPlace {
  // Percentage along the curve; in the ID mode at most 100, with no lower bound.
  float percentage;
  // Factor applied to the scale read from the table.
  double scaleFactor;
};

// The rotation and scale that the table gives at one percentage.
struct SplineSample {
  XSI::MATH::CQuaternion rotation;
  XSI::MATH::CVector3 scale;
};

// The vertebra's percentage and scale factor. In the ID mode each vertebra before this one adds
// ten times its own scale factor (VertebraScale, times the profile at its index's share of
// VertebraCount in percent); ScaleAlongCurve is called there once per earlier vertebra, in index
// order, and in the direct mode at most once, at Percentage.
VertebraPlace FindVertebraPercentage(const VertebraSettings& settings, Profile ScaleAlongCurve,
                                     Release release);

// Blends the two samples around `percentage` (slerp of the rotations, linear scales); from 100 on,
// and for NaN, the last sample as stored. Never reads outside the table, whatever the percentage.
SplineSample SampleSplineTable(const SplineSampleTable& table, float percentage, Release release);

// The vertebra's global transformation: the curve point at its percentage carried through the
// curve object's global matrix, with the table's rotation and scale there (the scale times the
// vertebra's scale factor). Calls curvePointAt exactly once.
XSI::MATH::CTransformation PlaceVertebra(const VertebraSettings& settings,
                                         CurveEvaluator curvePointAt, Profile ScaleAlongCurve,
                                         const XSI::MATH::CMatrix4& curveMatrix,
                                         const SplineSampleTable& table, Release release);

}  // namespace spine
