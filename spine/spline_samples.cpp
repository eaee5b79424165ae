#include "spine/spline_samples.h"

#include "sdk/math/rotation.h"
#include "spine/rotation_math.h"
#include "spine/slerp_direct.h"

namespace spine {

using XSI::MATH::CQuaternion;
using XSI::MATH::CRotation;
using XSI::MATH::CVector3;

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;
// Each sample j is twisted by j/32 of the total, so the last carries 31/32 of it.
constexpr double kTwistShare = 0.03125;

struct StretchFactors {
  double alongY;
  double acrossXZ;
};

StretchFactors StretchAt(double percentage, double ratio, const SplineInputs& inputs,
                         Profile ScaleY, Profile ScaleXZ) {
  if (!inputs.Scale) {
    return {1.0, 1.0};
  }
  const double kY = ScaleY(percentage) * inputs.Y_Weight;
  const double kXZ = ScaleXZ(percentage) * inputs.XZ_Weight;
  return {(1.0 / ratio) * kY + (1.0 - kY), kXZ * ratio + (1.0 - kXZ)};
}

// The smallest turn carrying `from` onto the direction of `to`, as a quaternion for the left of
// `frame`, the running rotation whose Y axis lies along `from`.
CQuaternion TurnBetween(const CVector3& from, const CVector3& to, const CQuaternion& frame) {
  CVector3 axis = CrossProduct(from, to);
  const double angle = from.GetAngle(to);
  // Exactly opposite directions leave no axis: turn half a turn about the frame's own X axis,
  // which is perpendicular to `from`, so the frame follows the curve back instead of staying put.
  if (IsZeroVector(axis) && DotProduct(from, to) < 0.0) {
    axis = RotateVector(frame, CVector3(1.0, 0.0, 0.0));
  }
  CRotation turn;
  turn.SetFromAxisAngle(axis, angle);
  return turn.GetQuaternion();
}

double TwistStep(const SplineInputs& inputs, const CQuaternion& lastSample, Release release,
                 std::optional<double>& automaticTwistDegrees) {
  if (!inputs.AutomaticTwist) {
    return inputs.ManualTwist * kDegreesToRadians * kTwistShare;
  }
  // The target's rotation relative to the last sample, in that sample's own frame.
  CQuaternion relative = HamiltonProduct(Conjugate(lastSample), inputs.targetRotation);
  relative.Normalize();
  const CQuaternion share = SlerpDirect(CQuaternion(), relative, kTwistShare, release);
  double x, y, z;
  share.GetXYZAnglesValues(x, y, z);
  if (release == Release::V1_5) {
    double wholeX, wholeY, wholeZ;
    relative.GetXYZAnglesValues(wholeX, wholeY, wholeZ);
    automaticTwistDegrees = wholeY * kRadiansToDegrees;
  }
  return y;
}

}  // namespace

SplineSamples ComputeSplineSamples(const SplineInputs& inputs, TangentEvaluator tangentAt,
                                   Profile ScaleY, Profile ScaleXZ, Release release) {
  SplineSamples result;
  SplineSampleTable& table = result.table;

  // A curve of length 0 has no stretch to measure: ratio 1 leaves the spine at its rest length.
  const double ratio = inputs.curveLength == 0.0 ? 1.0 : inputs.InitLength / inputs.curveLength;

  const XSI::MATH::CMatrix3& base = inputs.baseMatrix;
  CVector3 directions[kSampleCount];
  directions[0] = CVector3(base.GetValue(1, 0), base.GetValue(1, 1), base.GetValue(1, 2));
  CQuaternion frame = inputs.baseRotation;
  table.rotations[0] = frame;
  StretchFactors stretch = StretchAt(0.0, ratio, inputs, ScaleY, ScaleXZ);
  table.scales[0] = CVector3(stretch.acrossXZ, stretch.alongY, stretch.acrossXZ);

  const CVector3& s = inputs.curveScaling;
  for (int i = 1; i < kSampleCount; ++i) {
    const double percentage = i * kSampleSpacing;
    const CVector3& previous = directions[i - 1];
    CVector3 direction = MultiplyVectorByMatrix(tangentAt(percentage), inputs.curveRotation);
    // A zero tangent has no direction: keep the previous one for the frame and the twist axis.
    if (IsZeroVector(direction)) {
      direction = previous;
    }
    frame = HamiltonProduct(TurnBetween(previous, direction, frame), frame);
    table.rotations[i] = frame;
    directions[i] = direction;

    stretch = StretchAt(percentage, ratio, inputs, ScaleY, ScaleXZ);
    table.scales[i] = release == Release::V1_5
                          ? CVector3(stretch.acrossXZ, stretch.alongY, stretch.acrossXZ)
                          : CVector3(stretch.acrossXZ * s.GetX(), stretch.alongY * s.GetY(),
                                     stretch.acrossXZ * s.GetZ());
  }

  const double step =
      TwistStep(inputs, table.rotations[kSampleCount - 1], release, result.automaticTwistDegrees);
  for (int j = 0; j < kSampleCount; ++j) {
    CRotation twist;
    twist.SetFromAxisAngle(directions[j], j * step);
    table.rotations[j] = HamiltonProduct(twist.GetQuaternion(), table.rotations[j]);
  }
  return result;
}

}  // namespace spine
