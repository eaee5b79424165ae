// Keeping a bounded number of a moving curve's shapes: where it moves, and always both ends.
#include "runner/outputs/curve_shapes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A curve of two points whose second point moves as `height` says.
std::vector<float> Shape(double height) {
  return {0.0f, 0.0f, 0.0f, 1.0f, static_cast<float>(height), 0.0f};
}

// The shape a viewer shows at `at`: the kept shapes around it, blended linearly.
double HeightAt(const runner::CurveShapes& shapes, double at) {
  std::size_t k = 0;
  while (k + 2 < shapes.Size() && shapes.At(k + 1) <= at) {
    ++k;
  }
  const double s = (at - shapes.At(k)) / (shapes.At(k + 1) - shapes.At(k));
  return (1.0 - s) * shapes.Shape(k)[4] + s * shapes.Shape(k + 1)[4];
}

TEST(CurveShapes, KeepsEveryShapeUpToItsCapacity) {
  runner::CurveShapes shapes(8);
  for (int i = 0; i < 8; ++i) {
    shapes.Add(i, Shape(std::sin(i)));
  }
  ASSERT_EQ(shapes.Size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(shapes.At(static_cast<std::size_t>(i)), i);
  }
}

// A curve that moves in its first frames and then stands still over a long run keeps every
// moving frame, and one shape at the end: the still shapes are told by their neighbours.
TEST(CurveShapes, GathersWhereTheCurveMoves) {
  runner::CurveShapes shapes(8);
  for (int i = 0; i < 1000; ++i) {
    shapes.Add(i, Shape(i < 5 ? std::sin(1.3 * i) : std::sin(1.3 * 5)));
  }
  ASSERT_EQ(shapes.Size(), 8u);
  for (int i = 0; i <= 5; ++i) {
    EXPECT_NEAR(HeightAt(shapes, i), std::sin(1.3 * std::min(i, 5)), 1e-6) << "frame " << i;
  }
  EXPECT_EQ(shapes.At(0), 0);
  EXPECT_EQ(shapes.At(7), 999);
  EXPECT_NEAR(HeightAt(shapes, 500), std::sin(1.3 * 5), 1e-6);
}

// Steady motion is told by its ends alone: every dropped shape is the blend of the kept ones.
TEST(CurveShapes, SteadyMotionIsToldByTheBlendOfTheKeptShapes) {
  runner::CurveShapes shapes(4);
  for (int i = 0; i <= 100; ++i) {
    shapes.Add(i, Shape(0.25 * i));
  }
  EXPECT_EQ(shapes.At(0), 0);
  EXPECT_EQ(shapes.At(shapes.Size() - 1), 100);
  for (int i = 0; i <= 100; ++i) {
    EXPECT_NEAR(HeightAt(shapes, i), 0.25 * i, 1e-5) << "frame " << i;
  }
}

}  // namespace
