// How a point is weighted along a chain of vertebrae.
#include <gtest/gtest.h>

#include <cmath>

#include "runner/outputs/chain_weights.h"

namespace {

using runner::Vector3;

float WeightSum(const runner::Influences& influences) {
  float sum = 0.0f;
  for (float w : influences.weights) {
    sum += w;
  }
  return sum;
}

// Places along a chain and their weights: 1 - along on the segment's first vertebra, along on the
// second, summing to exactly 1 in single precision; a weight that rounds to 0 is no influence.
TEST(ChainWeights, BlendBetweenTheVertebraeOnEitherSide) {
  const struct {
    std::size_t segment;
    double along;
    std::size_t jointCount;
    std::array<std::uint32_t, 4> joints;
    std::array<float, 4> weights;
  } cases[] = {
      {0, 0.0, 3, {0, 0, 0, 0}, {1, 0, 0, 0}},
      {0, 0.25, 3, {0, 1, 0, 0}, {0.75f, 0.25f, 0, 0}},
      {1, 0.5, 3, {1, 2, 0, 0}, {0.5f, 0.5f, 0, 0}},
      {1, 0.75, 3, {1, 2, 0, 0}, {0.25f, 0.75f, 0, 0}},
      {1, 1.0, 3, {2, 0, 0, 0}, {1, 0, 0, 0}},
      {1, 1e-12, 3, {1, 0, 0, 0}, {1, 0, 0, 0}},        // 1 - 1e-12 is 1 in single precision
      {1, 1.0 - 1e-12, 3, {2, 0, 0, 0}, {1, 0, 0, 0}},  // and so is this
      {0, 0.7, 1, {0, 0, 0, 0}, {1, 0, 0, 0}},          // a chain of one vertebra
  };
  for (const auto& c : cases) {
    const runner::Influences got = runner::BlendAt({c.segment, c.along, 0.0}, c.jointCount);
    EXPECT_EQ(got.joints, c.joints) << "segment " << c.segment << " along " << c.along;
    EXPECT_EQ(got.weights, c.weights) << "segment " << c.segment << " along " << c.along;
  }
  // Every place in between: the two weights sum to exactly 1.
  for (int i = 1; i < 1000; ++i) {
    const runner::Influences got = runner::BlendAt({0, i / 997.0, 0.0}, 2);
    EXPECT_EQ(WeightSum(got), 1.0f) << i;
  }
}

TEST(ChainWeights, NearestPlaceOfABentChain) {
  // An L: along +X, then along +Y.
  const std::vector<Vector3> joints = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}};
  const struct {
    Vector3 point;
    std::size_t segment;
    double along;
    double distance;
  } cases[] = {
      {{0.5, 0.3, 0}, 0, 0.25, 0.3},   // beside the first segment
      {{2.5, 1.5, 0}, 1, 0.75, 0.5},   // beside the second
      {{-1, 0, 0}, 0, 0.0, 1.0},       // before the start: the first vertebra
      {{2, 3, 0}, 1, 1.0, 1.0},        // past the end: the last
      {{1.0, 0.0, 0.5}, 0, 0.5, 0.5},  // off the plane
  };
  for (const auto& c : cases) {
    const runner::ChainPlace place = runner::NearestOnChain(joints, c.point);
    EXPECT_EQ(place.segment, c.segment) << c.point[0] << " " << c.point[1];
    EXPECT_NEAR(place.along, c.along, 1e-12) << c.point[0] << " " << c.point[1];
    EXPECT_NEAR(place.distance, c.distance, 1e-12) << c.point[0] << " " << c.point[1];
  }
  EXPECT_EQ(runner::NearestOnChain({{1, 1, 1}}, {1, 2, 1}).distance, 1.0);
}

}  // namespace
