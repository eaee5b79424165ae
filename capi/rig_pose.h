#pragma once
// Posing a running rig by name: an object's transform, a control point of a curve, a property
// value, a profile (function curve) or an operator parameter. A pose is a plain record, so that it
// can be applied to the rig it was made for and replayed on a fresh rig of the same scene.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "runner/scene/scene_description.h"
#include "sdk/scene/value.h"

namespace zelvar_capi {

using Vector3 = std::array<double, 3>;
using Quaternion = std::array<double, 4>;  // x, y, z, w

// The components of a global transform that a pose replaces; the others keep their values (their
// keys, when they are keyed).
struct TransformPose {
  std::optional<Vector3> translation;
  std::optional<Vector3> rotationDegrees;  // X, Y, Z Euler degrees, X applied first
  std::optional<Quaternion> quaternion;    // normalised when applied
  std::optional<Vector3> scaling;
};

enum class PoseKind {
  kTransform,      // "<object>" or "<object>.kine.global"
  kControlPoint,   // "<curve>.points[<index>]"
  kValue,          // "<owner>.<set>.<parameter>" or "<operator>.<parameter>"
  kFunctionCurve,  // a function-curve parameter, given by [percentage, value] keys
};

struct Pose {
  // The name as given: "base", "spine.points[2]", "rig.SpineProperties.ManualTwist".
  std::string target;
  PoseKind kind = PoseKind::kValue;
  TransformPose transform;
  int pointIndex = 0;
  Vector3 point{};
  // Whether the scene keys the curve's points. A curve whose points move is rebuilt by the host
  // with its quicker arc length; one that stays is made anew with the point, as a scene file
  // holding it would make it.
  bool pointsKeyed = false;
  XSI::CValue value;  // typed as the parameter it sets
  std::vector<runner::AnimationKey> keys;
  // For a value outside its operator parameter's range: the warning naming the value given and
  // the value the host uses instead (`value`); else empty.
  std::string warning;
};

// The value given for a parameter: a bool, an integer, a number, text, function-curve keys or a
// point (of a control point: the point itself is given apart).
struct GivenValue {
  enum class Type { kBool, kInt, kDouble, kText, kKeys, kPoint } type = Type::kDouble;
  bool boolean = false;
  long long integer = 0;
  double number = 0.0;
  std::string text;
  std::vector<runner::AnimationKey> keys;
  std::string written;  // the value as the caller wrote it, for messages
};

// Why a pose cannot be made: the name names nothing settable, or the value does not fit it.
struct PoseError {
  enum class Kind { kUnknownName, kWrongValue, kIndexOutOfRange } kind;
  std::string message;
};

// Whether `name` names a control point ("<curve>.points[<index>]").
bool IsControlPointName(const std::string& name);

// A transform pose for the object `name` names; a PoseError when it names no object.
Pose MakeTransformPose(host::Host& host, const std::string& name, const TransformPose& transform);
// A pose for a control point or a parameter; the value is checked against what it sets (a bool
// parameter takes a bool, an int parameter an integer, a double parameter any number, a text
// parameter text, a function-curve parameter keys; a control point takes three numbers).
Pose MakeValuePose(host::Host& host, const runner::SceneDescription& scene, const std::string& name,
                   const GivenValue& value, const std::optional<Vector3>& point);

// Sets what `pose` names in `host` to the pose's values. The pose was made for a scene like this
// one (the same names); a name that does not resolve is skipped.
void ApplyPose(host::Host& host, const Pose& pose);

// Adds `pose` to `poses`, merged with an earlier pose of the same target (a transform's newer
// components replace the older ones, other poses replace the older pose).
void KeepPose(std::vector<Pose>& poses, const Pose& pose);

// Whether `pose` must be applied again on every frame: always, except a control point of a curve
// whose points are not keyed and a function curve (neither is touched by the scene's keys).
bool NeedsEveryFrame(const Pose& pose);

// Every name a pose can be made for, for suggesting the nearest to a misspelt one.
std::vector<std::string> PosableNames(const host::Host& host,
                                      const runner::SceneDescription& scene);

}  // namespace zelvar_capi
