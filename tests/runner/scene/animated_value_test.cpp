#include "runner/scene/animated_value.h"

#include <gtest/gtest.h>

#include <cmath>

namespace runner {
namespace {

AnimatedNumber Keyed(std::vector<AnimationKey> keys, KeyInterpolation interpolation) {
  AnimatedNumber number;
  number.keys = std::move(keys);
  number.constant = number.keys.front().value;
  number.interpolation = interpolation;
  return number;
}

TEST(AnimatedValue, FollowsItsKeysAndHoldsTheEnds) {
  const AnimatedValue linear(Keyed({{1, 0.0}, {11, 10.0}}, KeyInterpolation::kLinear));
  EXPECT_DOUBLE_EQ(linear.At(6), 5.0);
  EXPECT_DOUBLE_EQ(linear.At(-3), 0.0);
  EXPECT_DOUBLE_EQ(linear.At(40), 10.0);
  const AnimatedValue constant(Keyed({{1, 2.0}, {5, 7.0}}, KeyInterpolation::kConstant));
  EXPECT_DOUBLE_EQ(constant.At(4.9), 2.0);
  EXPECT_DOUBLE_EQ(constant.At(5), 7.0);
  EXPECT_DOUBLE_EQ(AnimatedValue(ConstantNumber(3.5)).At(100), 3.5);
}

TEST(AnimatedParameter, GivesHostValuesOfTheirType) {
  ParameterValue count;
  count.type = ParameterType::kInt;
  count.number = Keyed({{1, 2.0}, {3, 5.0}}, KeyInterpolation::kLinear);
  // 2 + 3 * 0.5 = 3.5 rounds to 4, an int.
  const XSI::CValue atTwo = AnimatedParameter(count).At(2);
  EXPECT_EQ(atTwo.GetType(), XSI::CValue::siInt4);
  EXPECT_EQ(static_cast<int>(atTwo), 4);

  ParameterValue flag;
  flag.type = ParameterType::kBool;
  flag.number = Keyed({{1, 0.0}, {10, 1.0}}, KeyInterpolation::kConstant);
  EXPECT_EQ(AnimatedParameter(flag).At(9).GetType(), XSI::CValue::siBool);
  EXPECT_FALSE(static_cast<bool>(AnimatedParameter(flag).At(9)));
  EXPECT_TRUE(static_cast<bool>(AnimatedParameter(flag).At(10)));
}

TEST(AnimatedTransform, KeyedQuaternionsAreNormalisedAfterBlending) {
  TransformDescription description;
  description.rotationIsQuaternion = true;
  // Halfway from the identity to a half turn about Y, blended component-wise: (0, .5, 0, .5),
  // a quarter turn once normalised.
  description.quaternion[1] = Keyed({{0, 0.0}, {2, 1.0}}, KeyInterpolation::kLinear);
  description.quaternion[3] = Keyed({{0, 1.0}, {2, 0.0}}, KeyInterpolation::kLinear);
  const XSI::MATH::CQuaternion q = AnimatedTransform(description).At(1).GetRotationQuaternion();
  EXPECT_NEAR(q.GetY(), std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(q.GetW(), std::sqrt(0.5), 1e-15);
}

}  // namespace
}  // namespace runner
