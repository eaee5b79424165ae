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

// The rotation by `angle` radians about `axis`, as the host converts it.
CQuaternion AxisAngleRotation(const CVector3& axis, double angle) {
  CRotation rotation;
  rotation.SetFromAxisAngle(axis, angle);
  return rotation.GetQuaternion();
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

// Room for the samples' directions, left unset until the first pass writes them: an array of
// CVector3 would first be zeroed.
class UnsetDirections {
 public:
  UnsetDirections() {}
  CVector3& operator[](int i) { return storage_.directions[i]; }

 private:
  union Storage {
    Storage() {}
    CVector3 directions[kSampleCount];
  } storage_;
};

}  // namespace

SplineSamples ComputeSplineSamples(const SplineInputs& inputs, TangentEvaluator tangentAt,
                                   Profile ScaleY, Profile ScaleXZ, Release release) {
  // Three passes: the directions, the frame carried along them, then the twist, which in the
  // automatic mode needs the last frame. Measured: tangent calls inside the frame loop cost a
  // fifth more (each call spills the frame), and a table of turns between two loops costs more
  // than making each turn where it is used. The evaluators are pure, so the results are those of
  // one sample at a time.
  SplineSamples result;
  SplineSampleTable& table = result.table;

  // World directions: sample 0 is the base's Y axis (row 1 of its matrix).
  const XSI::MATH::CMatrix3& base = inputs.baseMatrix;
  UnsetDirections directions;
  directions[0] = CVector3(base.GetValue(1, 0), base.GetValue(1, 1), base.GetValue(1, 2));
  for (int i = 1; i < kSampleCount; ++i) {
    directions[i] = MultiplyVectorByMatrix(tangentAt(i * kSampleSpacing), inputs.curveRotation);
    // A zero tangent has no direction: keep the previous one for the frame and the twist axis.
    // (Stored first and then replaced: choosing between the two copied the new direction through
    // a temporary, whose reload stalled.)
    if (IsZeroVector(directions[i])) {
      directions[i] = directions[i - 1];
    }
  }

  // The frame, carried from the base's rotation by the smallest turn from each direction onto the
  // next: about their cross product, by their angle. Parallel directions give a zero axis and so
  // the identity.
  table.rotations[0] = inputs.baseRotation;
  for (int i = 1; i < kSampleCount; ++i) {
    const CVector3& from = directions[i - 1];
    const CVector3& to = directions[i];
    const CQuaternion& frame = table.rotations[i - 1];
    CVector3 axis = from.Cross(to);
    // Exactly opposite directions leave no axis: take the half turn about the frame's own X axis,
    // which is perpendicular to the direction, so the frame follows the curve back instead of
    // keeping its old orientation.
    if (IsZeroVector(axis) && from.Dot(to) < 0.0) {
      axis = RotateVector(frame, CVector3(1.0, 0.0, 0.0));
    }
    table.rotations[i] = HamiltonProduct(AxisAngleRotation(axis, from.GetAngle(to)), frame);
  }

  // A curve of length 0 has no stretch to measure: ratio 1 leaves the spine at its rest length.
  const double ratio = inputs.curveLength == 0.0 ? 1.0 : inputs.InitLength / inputs.curveLength;
  const CVector3& s = inputs.curveScaling;
  for (int i = 0; i < kSampleCount; ++i) {
    const StretchFactors stretch = StretchAt(i * kSampleSpacing, ratio, inputs, ScaleY, ScaleXZ);
    // Sample 0 and every sample of 1.5 leave the curve's scaling out.
    table.scales[i] = i == 0 || release == Release::V1_5
                          ? CVector3(stretch.acrossXZ, stretch.alongY, stretch.acrossXZ)
                          : CVector3(stretch.acrossXZ * s.GetX(), stretch.alongY * s.GetY(),
                                     stretch.acrossXZ * s.GetZ());
  }

  const double step =
      TwistStep(inputs, table.rotations[kSampleCount - 1], release, result.automaticTwistDegrees);
  for (int j = 0; j < kSampleCount; ++j) {
    table.rotations[j] =
        HamiltonProduct(AxisAngleRotation(directions[j], j * step), table.rotations[j]);
  }
  return result;
}

}  // namespace spine
