#include "sdk/math/vector3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using XSI::MATH::CVector3;

const double kPi = std::acos(-1.0);
const double kEpsilon = std::numeric_limits<double>::epsilon();

TEST(CVector3, StoresXYZInOrder) {
  const CVector3 v(1.5, -2.5, 3.25);
  double raw[3];
  std::memcpy(raw, &v, sizeof raw);
  EXPECT_EQ(raw[0], 1.5);
  EXPECT_EQ(raw[1], -2.5);
  EXPECT_EQ(raw[2], 3.25);
  EXPECT_EQ(CVector3(), CVector3(0.0, 0.0, 0.0));
}

TEST(CVector3, CrossIsRightHanded) {
  EXPECT_EQ(CVector3(1, 0, 0).Cross(CVector3(0, 1, 0)), CVector3(0, 0, 1));
  EXPECT_EQ(CVector3(0, 1, 0).Cross(CVector3(0, 0, 1)), CVector3(1, 0, 0));
  EXPECT_EQ(CVector3(1, 2, 3).Dot(CVector3(4, -5, 6)), 12.0);
}

// The angle between a and b, where an acos of the normalised dot product would give 0 or lose
// half of the digits. Tolerance: a few ulps of the expected angle, which is what atan2 of an
// accurately computed cross length and dot product delivers.
TEST(CVector3, GetAngleIsAccurateNearZeroAndPi) {
  struct Row {
    const char* name;
    CVector3 a, b;
    double expected;
  };
  const double tiny = 1e-9;
  const Row rows[] = {
      {"same direction", {2, 0, 0}, {5, 0, 0}, 0.0},
      {"tiny angle", {1, 0, 0}, {std::cos(tiny), std::sin(tiny), 0}, tiny},
      {"right angle", {0, 3, 0}, {0, 0, -2}, kPi / 2},
      {"nearly opposite", {1, 0, 0}, {-std::cos(tiny), std::sin(tiny), 0}, kPi - tiny},
      {"opposite", {0, 0, 1}, {0, 0, -4}, kPi},
      {"zero vector", {0, 0, 0}, {1, 2, 3}, 0.0},
  };
  for (const Row& row : rows) {
    EXPECT_NEAR(row.a.GetAngle(row.b), row.expected, 4 * kEpsilon * std::max(row.expected, 1e-300))
        << row.name;
    EXPECT_EQ(row.a.GetAngle(row.b), row.b.GetAngle(row.a)) << row.name;
  }
}

}  // namespace
