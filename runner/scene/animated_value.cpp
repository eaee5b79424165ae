#include "runner/scene/animated_value.h"

#include <climits>
#include <cmath>
#include <utility>

namespace runner {

host::FCurve MakeFunctionCurve(const std::vector<AnimationKey>& keys,
                               KeyInterpolation interpolation) {
  host::KeyInterpolation hostInterpolation = host::KeyInterpolation::kCubic;
  if (interpolation == KeyInterpolation::kConstant) {
    hostInterpolation = host::KeyInterpolation::kConstant;
  } else if (interpolation == KeyInterpolation::kLinear) {
    hostInterpolation = host::KeyInterpolation::kLinear;
  }
  std::vector<host::FCurveKey> hostKeys;
  for (const AnimationKey& key : keys) {
    host::FCurveKey hostKey;
    hostKey.time = key.frame;
    hostKey.value = key.value;
    hostKey.interpolation = hostInterpolation;
    hostKeys.push_back(hostKey);
  }
  host::FCurve curve;
  curve.SetKeys(std::move(hostKeys));  // the reader admits finite key frames only
  return curve;
}

AnimatedValue::AnimatedValue(const AnimatedNumber& number)
    : animated_(number.IsAnimated()),
      constant_(number.constant),
      curve_(MakeFunctionCurve(number.keys, number.interpolation)) {}

namespace {

template <std::size_t N, std::size_t... I>
std::array<AnimatedValue, N> MakeValues(const std::array<AnimatedNumber, N>& numbers,
                                        std::index_sequence<I...>) {
  return std::array<AnimatedValue, N>{AnimatedValue(numbers[I])...};
}

template <std::size_t N>
std::array<AnimatedValue, N> MakeValues(const std::array<AnimatedNumber, N>& numbers) {
  return MakeValues(numbers, std::make_index_sequence<N>{});
}

template <std::size_t N>
bool AnyAnimated(const std::array<AnimatedValue, N>& values) {
  for (const AnimatedValue& value : values) {
    if (value.IsAnimated()) {
      return true;
    }
  }
  return false;
}

}  // namespace

AnimatedTransform::AnimatedTransform(const TransformDescription& transform)
    : translation_(MakeValues(transform.translation)),
      rotationIsQuaternion_(transform.rotationIsQuaternion),
      rotationDegrees_(MakeValues(transform.rotationDegrees)),
      quaternion_(MakeValues(transform.quaternion)),
      scaling_(MakeValues(transform.scaling)) {}

bool AnimatedTransform::IsAnimated() const {
  return AnyAnimated(translation_) || AnyAnimated(rotationDegrees_) || AnyAnimated(quaternion_) ||
         AnyAnimated(scaling_);
}

XSI::MATH::CTransformation AnimatedTransform::At(double frame) const {
  using XSI::MATH::CVector3;
  XSI::MATH::CTransformation transform;
  transform.SetScaling(
      CVector3(scaling_[0].At(frame), scaling_[1].At(frame), scaling_[2].At(frame)));
  if (rotationIsQuaternion_) {
    XSI::MATH::CQuaternion rotation(quaternion_[0].At(frame), quaternion_[1].At(frame),
                                    quaternion_[2].At(frame), quaternion_[3].At(frame));
    rotation.Normalize();
    transform.SetRotationFromQuaternion(rotation);
  } else {
    constexpr double kRadiansPerDegree = 0.017453292519943295;
    transform.SetRotationFromXYZAngles(CVector3(rotationDegrees_[0].At(frame) * kRadiansPerDegree,
                                                rotationDegrees_[1].At(frame) * kRadiansPerDegree,
                                                rotationDegrees_[2].At(frame) * kRadiansPerDegree));
  }
  transform.SetTranslation(
      CVector3(translation_[0].At(frame), translation_[1].At(frame), translation_[2].At(frame)));
  return transform;
}

AnimatedParameter::AnimatedParameter(const ParameterValue& value)
    : type_(value.type), number_(value.number), text_(value.text) {}

XSI::CValue AnimatedParameter::At(double frame) const {
  const double number = number_.At(frame);
  switch (type_) {
    case ParameterType::kBool:
      return XSI::CValue(number >= 0.5);
    case ParameterType::kInt: {
      // Cubic keys may overshoot the keyed integers; keep the rounded value an int.
      const double clamped = std::fmin(std::fmax(number, double{INT_MIN}), double{INT_MAX});
      return XSI::CValue(static_cast<int>(std::lround(clamped)));
    }
    case ParameterType::kText:
      return XSI::CValue(XSI::CString(text_));
    default:
      return XSI::CValue(number);
  }
}

}  // namespace runner
