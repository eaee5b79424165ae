#pragma once

#include <optional>

#include "sdk/math/matrix3.h"
#include "sdk/math/quaternion.h"
#include "sdk/math/vector3.h"
#include "spine/evaluators.h"
#include "spine/release.h"
#include "spine/spline_sample_table.h"

namespace spine {

// The plain values of one spline evaluation. Transforms are global; angles in degrees where said.
struct SplineInputs {
  // The curve's length in scene units.
  double curveLength = 0.0;
  // The spine's rest length in scene units.
  double InitLength = 0.0;
  // Rotation part of the curve object's global transform (no scaling).
  XSI::MATH::CMatrix3 curveRotation;
  // Scaling part of the curve object's global transform; not used by Release::V1_5.
  XSI::MATH::CVector3 curveScaling{1.0, 1.0, 1.0};
  // The base object's global rotation, as a quaternion and as the same rotation's matrix.
  XSI::MATH::CQuaternion baseRotation;
  XSI::MATH::CMatrix3 baseMatrix;
  // The target object's global rotation.
  XSI::MATH::CQuaternion targetRotation;
  // Stretch along Y and squash in X and Z when the curve is longer than InitLength.
  bool Scale = false;
  double Y_Weight = 1.0;
  double XZ_Weight = 1.0;
  // Twist from the target (true) or from ManualTwist (false).
  bool AutomaticTwist = false;
  // Total manual twist in degrees; the last sample carries 31/32 of it.
  double ManualTwist = 0.0;
};

// What one spline evaluation gives.
struct SplineSamples {
  // All 64 samples written.
  SplineSampleTable table;
  // Release::V1_5 with AutomaticTwist only: the whole automatic twist in degrees, for the log.
  std::optional<double> automaticTwistDegrees;
};

// Carries the base's frame along the curve by the smallest turn from each sample's direction to
// the next, twists it evenly about the curve, and fills the stretch factors. Calls tangentAt 31
// times (samples 1 to 31 in order) and, when inputs.Scale is on, ScaleY then ScaleXZ at each of
// the 32 sample percentages (0 to 100). Checks nothing; every input is used as it comes.
SplineSamples ComputeSplineSamples(const SplineInputs& inputs, TangentEvaluator tangentAt,
                                   Profile ScaleY, Profile ScaleXZ, Release release);

}  // namespace spine
