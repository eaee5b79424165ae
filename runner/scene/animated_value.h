#pragma once
// A scene-file value keyed over frames, evaluated with the host's own function curves so that the
// runner's animation and the rig's profile curves interpolate alike.
#include <array>
#include <string>
#include <vector>

#include "host/curves/fcurve.h"
#include "runner/scene/scene_description.h"
#include "sdk/math/transformation.h"
#include "sdk/scene/value.h"

namespace runner {

// The keys as a host function curve, every segment with the same interpolation and automatic
// slopes.
host::FCurve MakeFunctionCurve(const std::vector<AnimationKey>& keys,
                               KeyInterpolation interpolation);

// The value of `number` at `frame`: its constant, or its keys evaluated at the frame.
class AnimatedValue {
 public:
  explicit AnimatedValue(const AnimatedNumber& number);

  double At(double frame) const { return animated_ ? curve_.Eval(frame) : constant_; }
  bool IsAnimated() const { return animated_; }

 private:
  bool animated_;
  double constant_;
  host::FCurve curve_;
};

// A transform over frames: Euler degrees (X, then Y, then Z) or a quaternion, normalised after
// interpolation so that keyed quaternions blend as a normalised linear interpolation.
class AnimatedTransform {
 public:
  explicit AnimatedTransform(const TransformDescription& transform);

  // The transform at `frame`; each component is its constant or its keys at the frame.
  XSI::MATH::CTransformation At(double frame) const;
  // Whether any component is keyed.
  bool IsAnimated() const;

 private:
  std::array<AnimatedValue, 3> translation_;
  bool rotationIsQuaternion_;
  std::array<AnimatedValue, 3> rotationDegrees_;
  std::array<AnimatedValue, 4> quaternion_;
  std::array<AnimatedValue, 3> scaling_;
};

// A parameter's value over frames, as the host value it is set with: a bool steps at one half, an
// int is rounded to the nearest (within the int range), text stays text.
class AnimatedParameter {
 public:
  explicit AnimatedParameter(const ParameterValue& value);

  // The value at `frame`, typed as the parameter's host value.
  XSI::CValue At(double frame) const;
  bool IsAnimated() const { return number_.IsAnimated(); }

 private:
  ParameterType type_;
  AnimatedValue number_;
  std::string text_;
};

}  // namespace runner
