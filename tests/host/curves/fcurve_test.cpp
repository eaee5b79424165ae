#include "host/curves/fcurve.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace host {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

FCurve Curve(std::vector<FCurveKey> keys) {
  FCurve curve;
  EXPECT_TRUE(curve.SetKeys(std::move(keys)));
  return curve;
}

TEST(FCurve, NoKeysGiveZeroAndOneKeyItsValue) {
  const FCurve empty;
  const FCurve single = Curve({{40.0, 2.5}});
  for (const double x : {-kInf, -100.0, 0.0, 40.0, 55.5, kInf, kNan}) {
    EXPECT_EQ(empty.Eval(x), 0.0) << "x " << x;
    EXPECT_EQ(single.Eval(x), 2.5) << "x " << x;
  }
}

TEST(FCurve, EachInterpolationBetweenAndOutsideTheKeys) {
  using K = KeyInterpolation;
  struct Row {
    const char* what;
    std::vector<FCurveKey> keys;
    double x;
    double expected;
  };
  // Keys (0, 1) and (10, 3), except where a row says otherwise.
  auto two = [](K interpolation) {
    return std::vector<FCurveKey>{{0, 1, interpolation}, {10, 3, interpolation}};
  };
  const Row rows[] = {
      {"constant holds", two(K::kConstant), 9.99, 1.0},
      {"constant reaches the next key", two(K::kConstant), 10.0, 3.0},
      {"linear", two(K::kLinear), 2.5, 1.5},
      // Flat automatic ends: smoothstep, 1 + 2 (3t² - 2t³) at t = 0.25.
      {"cubic, automatic flat ends", two(K::kCubic), 2.5, 1.3125},
      {"cubic at its middle", two(K::kCubic), 5.0, 2.0},
      // Given slopes 0.4 and -0.2 per unit: at the middle, mean + span (m0 - m1) / 8 = 2 + 0.75.
      {"cubic, given slopes",
       {{0, 1, K::kCubic, std::nullopt, 0.4}, {10, 3, K::kCubic, -0.2, std::nullopt}},
       5.0,
       2.75},
      // The middle key gets the slope of its neighbours' line, (3 - 0) / (3 - 0) = 1, and the
      // last key a flat one: 2.25 at x = 2 rather than the line's 2.
      {"cubic, automatic inner slope", {{0, 0}, {1, 1}, {3, 3}}, 2.0, 2.25},
      {"each segment takes its starting key's interpolation",
       {{0, 0, K::kLinear}, {1, 10, K::kConstant}, {2, 20, K::kLinear}, {4, 0, K::kLinear}},
       1.5,
       10.0},
      {"  ... and the next one its own",
       {{0, 0, K::kLinear}, {1, 10, K::kConstant}, {2, 20, K::kLinear}, {4, 0, K::kLinear}},
       3.0,
       10.0},
      {"holds the first value before", two(K::kLinear), -5.0, 1.0},
      {"holds the last value after", two(K::kCubic), 1e9, 3.0},
      {"minus infinity", two(K::kCubic), -kInf, 1.0},
      {"plus infinity", two(K::kCubic), kInf, 3.0},
      {"not a number gives the first value", two(K::kLinear), kNan, 1.0},
  };
  for (const Row& row : rows) {
    EXPECT_DOUBLE_EQ(Curve(row.keys).Eval(row.x), row.expected) << row.what;
  }
}

TEST(FCurve, CubicWithAutomaticSlopesHitsEveryKeyAndIsSmoothThroughIt) {
  const FCurve curve = Curve({{0, 0}, {1, 2}, {3, 1}, {7, 4}});
  for (const FCurveKey& key : curve.Keys()) {
    EXPECT_EQ(curve.Eval(key.time), key.value) << "key at " << key.time;
  }
  // Slope at the key at 3 from both sides equals the neighbours' line, (4 - 2) / (7 - 1).
  const double h = 1e-6;
  EXPECT_NEAR((curve.Eval(3) - curve.Eval(3 - h)) / h, 1.0 / 3, 1e-5);
  EXPECT_NEAR((curve.Eval(3 + h) - curve.Eval(3)) / h, 1.0 / 3, 1e-5);
}

// A key added or replaced later changes its neighbours' automatic slopes: the curve must read as
// if it had been given all its keys at once, bit for bit.
TEST(FCurve, AddedKeysChangeTheirNeighboursAutomaticSlopes) {
  const std::vector<FCurveKey> keys = {
      {0, 0}, {1, 2}, {3, 1, KeyInterpolation::kCubic, 0.5}, {7, 4}, {8, -1}};
  FCurve built;
  for (const std::size_t i : {3u, 0u, 4u, 1u, 2u}) {
    EXPECT_TRUE(built.AddKey(keys[i]));
  }
  FCurve replaced = Curve(keys);
  EXPECT_TRUE(replaced.AddKey({1, 5}));
  std::vector<FCurveKey> changed = keys;
  changed[1].value = 5;
  const FCurve reference = Curve(keys);
  const FCurve changedReference = Curve(changed);
  for (double x = -0.5; x <= 8.5; x += 0.125) {
    EXPECT_EQ(built.Eval(x), reference.Eval(x)) << "at " << x;
    EXPECT_EQ(replaced.Eval(x), changedReference.Eval(x)) << "at " << x;
  }
  EXPECT_NE(replaced.Eval(2.5), reference.Eval(2.5)) << "the replaced key shapes its neighbours";
}

// Eval remembers the span it found last; a curve evaluated in any order, at keys, between them
// and outside, and after its keys changed, gives what a curve evaluated once gives.
TEST(FCurve, ValuesDoNotDependOnWhatWasEvaluatedBefore) {
  using K = KeyInterpolation;
  FCurve curve = Curve({{0.0, 1.0, K::kCubic},
                        {10.0, 3.0, K::kLinear},
                        {20.0, -1.0, K::kConstant},
                        {30.0, 0.5, K::kCubic},
                        {45.0, 2.0, K::kCubic},
                        {100.0, 0.0, K::kCubic}});
  std::mt19937 random(7);
  std::uniform_real_distribution<double> abscissa(-10.0, 110.0);
  std::vector<double> xs = {0.0, 10.0, 20.0, 30.0, 45.0, 100.0, 99.0, 1.0, 46.0, 44.0, 9.99};
  for (int i = 0; i < 400; ++i) {
    xs.push_back(abscissa(random));
  }
  for (int round = 0; round < 2; ++round) {
    for (const double x : xs) {
      const FCurve fresh = Curve(curve.Keys());
      ASSERT_EQ(curve.Eval(x), fresh.Eval(x)) << "x " << x << ", round " << round;
    }
    // Fewer keys than the span last found (the last one): that span no longer exists.
    curve.Eval(99.0);
    ASSERT_TRUE(curve.SetKeys({{0.0, 1.0, K::kLinear}, {50.0, 2.0, K::kLinear}}));
  }
}

TEST(FCurve, KeysAreKeptSortedAndOneKeyPerTime) {
  FCurve curve = Curve({{10, 3, KeyInterpolation::kLinear},
                        {0, 1, KeyInterpolation::kLinear},
                        {5, 7, KeyInterpolation::kLinear},
                        {5, 2, KeyInterpolation::kLinear}});
  ASSERT_EQ(curve.Keys().size(), 3u);
  EXPECT_EQ(curve.Keys()[0].time, 0.0);
  EXPECT_EQ(curve.Keys()[1].value, 2.0) << "of equal times the last key given is kept";
  EXPECT_EQ(curve.Keys()[2].time, 10.0);
  EXPECT_DOUBLE_EQ(curve.Eval(2.5), 1.5);

  EXPECT_TRUE(curve.AddKey({7.5, 0, KeyInterpolation::kLinear}));
  EXPECT_TRUE(curve.AddKey({5, 4, KeyInterpolation::kLinear}));
  ASSERT_EQ(curve.Keys().size(), 4u);
  EXPECT_EQ(curve.Keys()[1].value, 4.0);
  EXPECT_EQ(curve.Keys()[2].time, 7.5);
  EXPECT_DOUBLE_EQ(curve.Eval(6.25), 2.0);
}

TEST(FCurve, RefusesKeysWithoutAFiniteTime) {
  FCurve curve = Curve({{0, 1}, {1, 2}});
  EXPECT_FALSE(curve.SetKeys({{0, 5}, {kNan, 1}}));
  EXPECT_FALSE(curve.AddKey({kInf, 3}));
  EXPECT_FALSE(curve.AddKey({kNan, 3}));
  ASSERT_EQ(curve.Keys().size(), 2u);
  EXPECT_EQ(curve.Eval(0), 1.0);
}

}  // namespace
}  // namespace host
