#pragma once
// A rig scene as the scene file describes it: plain records, before anything is built in the host.
// Every record keeps its place in the file ("curves[0].points[2]") so that later messages can
// point the rigger back to the line they wrote.
#include <array>
#include <string>
#include <vector>

namespace runner {

// How a keyed value runs from one key to the next.
enum class KeyInterpolation { kConstant, kLinear, kCubic };

// One key of a value animated over frames (or of a function curve over percentages).
struct AnimationKey {
  double frame = 0.0;
  double value = 0.0;
};

// A number that is constant or keyed over frames. Keys are in strictly increasing frame order;
// before the first key and after the last the end values hold.
struct AnimatedNumber {
  double constant = 0.0;
  std::vector<AnimationKey> keys;  // empty: the value is `constant` on every frame
  KeyInterpolation interpolation = KeyInterpolation::kLinear;

  bool IsAnimated() const { return !keys.empty(); }
};

// A number that holds `value` on every frame.
inline AnimatedNumber ConstantNumber(double value) {
  AnimatedNumber number;
  number.constant = value;
  return number;
}

using AnimatedVector3 = std::array<AnimatedNumber, 3>;
using AnimatedQuaternion = std::array<AnimatedNumber, 4>;  // x, y, z, w: the scalar last

// A global transform: scaling, then rotation, then translation.
struct TransformDescription {
  AnimatedVector3 translation;  // scene units
  // Either Euler angles in degrees (X applied first, then Y, then Z) or a quaternion.
  bool rotationIsQuaternion = false;
  AnimatedVector3 rotationDegrees;
  AnimatedQuaternion quaternion{ConstantNumber(0.0), ConstantNumber(0.0), ConstantNumber(0.0),
                                ConstantNumber(1.0)};  // normalised after interpolation
  AnimatedVector3 scaling{ConstantNumber(1.0), ConstantNumber(1.0), ConstantNumber(1.0)};
};

// A 3D object (a base, a target, a vertebra, or a plain holder of property sets and blobs).
struct ObjectDescription {
  std::string name;
  TransformDescription transform;
  std::string place;
};

// A curve object holding one NURBS curve.
struct CurveDescription {
  std::string name;
  int degree = 3;
  std::vector<AnimatedVector3> points;  // in the curve object's own space
  std::vector<double> weights;          // empty: every weight 1
  std::vector<double> knots;            // empty: the open uniform (clamped) knot vector
  TransformDescription transform;
  std::string place;
};

// The type a parameter is created with in the host.
enum class ParameterType { kBool, kInt, kDouble, kText, kFunctionCurve };

// A function curve given by keys: an abscissa (a percentage along the spine) and a value.
struct FunctionCurveDescription {
  std::vector<AnimationKey> keys;  // `frame` holds the abscissa
  KeyInterpolation interpolation = KeyInterpolation::kCubic;
};

// The value of a property-set or operator parameter. Bool and int values are animated as
// numbers: a keyed bool steps (constant interpolation), a keyed int is rounded to the nearest.
struct ParameterValue {
  ParameterType type = ParameterType::kDouble;
  AnimatedNumber number;  // bool (0 or 1), int and double values
  std::string text;
  FunctionCurveDescription functionCurve;
};

struct NamedParameter {
  std::string name;
  ParameterValue value;
  std::string place;
  // A value the vertebra short form spread: its chain already warns of a spread outside the
  // operator's range, once for the chain.
  bool spreadByChain = false;
};

// A property set such as "rig.SpineProperties", attached to an object or curve object.
struct PropertySetDescription {
  std::string owner;
  std::string name;
  std::vector<NamedParameter> parameters;
  std::string place;
};

// A user-data blob such as "rig.SplineBlob"; empty unless initial bytes are given.
struct BlobDescription {
  std::string owner;
  std::string name;
  std::vector<unsigned char> bytes;
  std::string place;
};

// A command run through the plug-in, with its arguments exactly as a rig script passes them, and
// values for the parameters of the operator the command returns.
struct CommandDescription {
  std::string name;
  std::vector<std::string> arguments;
  std::vector<NamedParameter> operatorParameters;
  std::string place;
};

// Frames to evaluate, both ends included.
struct FrameRange {
  int first = 1;
  int last = 1;
};

// The whole rig. Objects from the vertebra short form are already expanded into `objects` and
// `commands`, after the ones written out.
struct SceneDescription {
  std::string description;
  FrameRange frames;
  std::vector<ObjectDescription> objects;
  std::vector<CurveDescription> curves;
  std::vector<PropertySetDescription> propertySets;
  std::vector<BlobDescription> blobs;
  std::vector<CommandDescription> commands;
  // What the file says that a rig rarely means, found while reading; the run warns of each.
  std::vector<std::string> warnings;
};

}  // namespace runner
