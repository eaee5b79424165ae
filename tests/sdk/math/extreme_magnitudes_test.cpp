// The math types at the ends of double precision: vectors and quaternions whose squared lengths
// overflow or underflow keep their directions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "sdk/math/quaternion.h"
#include "sdk/math/rotation.h"
#include "sdk/math/vector3.h"

namespace {

using XSI::MATH::CQuaternion;
using XSI::MATH::CRotation;
using XSI::MATH::CVector3;

const double kPi = std::acos(-1.0);
const double kEpsilon = std::numeric_limits<double>::epsilon();

CVector3 Scaled(const CVector3& v, double k) {
  return CVector3(k * v.GetX(), k * v.GetY(), k * v.GetZ());
}

// The angle between vectors of lengths 1e-150 to 1e200 is the angle between their directions.
// Tolerance: a few ulps of the angle, as for vectors of ordinary length.
TEST(ExtremeMagnitudes, GetAngleOfVectorsOfAnyLength) {
  struct Row {
    const char* name;
    CVector3 a, b;
    double expected;
  };
  const double third = 1.0 / std::sqrt(3.0);
  const Row rows[] = {
      {"1e100, an eighth turn", {1e100, 0, 0}, {1e100, 1e100, 0}, kPi / 4},
      {"1e200, a right angle", {0, 1e200, 0}, {0, 0, -3e200}, kPi / 2},
      {"1e200, nearly opposite", {1e200, 0, 0}, {-1e200, 1e190, 0}, kPi - 1e-10},
      {"1e-150, an eighth turn", {1e-150, 0, 0}, {1e-150, 1e-150, 0}, kPi / 4},
      {"1e-150 against 1", {0, 0, 1e-150}, {1, 0, 1}, kPi / 4},
      {"1e-150 against 1e200", {1e-150, 1e-150, 1e-150}, {1e200, 0, 0}, std::acos(third)},
      {"subnormal", {5e-324, 0, 0}, {0, 5e-324, 0}, kPi / 2},
      {"largest doubles", {1.7e308, 0, 0}, {1.7e308, 1.7e308, 0}, kPi / 4},
      {"zero against 1e200", {0, 0, 0}, {1e200, 0, 0}, 0.0},
  };
  for (const Row& row : rows) {
    EXPECT_NEAR(row.a.GetAngle(row.b), row.expected, 4 * kEpsilon * row.expected) << row.name;
    EXPECT_EQ(row.a.GetAngle(row.b), row.b.GetAngle(row.a)) << row.name;
  }
}

// GetAngle takes the ordinary formula exactly where the product of the two largest components lies
// within 2^-480 to 2^480, and the formula of the vectors scaled by powers of two elsewhere. Pairs
// whose product lies anywhere from 2^-1060 to 2^1060, with components of mixed sizes, give the same
// bits as that rule spelt out.
TEST(ExtremeMagnitudes, GetAngleTakesTheScaledFormulaExactlyOutsideTheSafeRange) {
  auto largest = [](const CVector3& v) {
    return std::max({std::fabs(v.GetX()), std::fabs(v.GetY()), std::fabs(v.GetZ())});
  };
  auto scaled = [&largest](const CVector3& v) {
    return Scaled(v, std::ldexp(1.0, -std::ilogb(largest(v))));
  };
  auto byTheRule = [&](const CVector3& a, const CVector3& b) {
    const double scale = largest(a) * largest(b);
    if (scale >= 0x1p-480 && scale <= 0x1p480) {
      return std::atan2(a.Cross(b).GetLength(), a.Dot(b));
    }
    const CVector3 sa = scaled(a), sb = scaled(b);
    return std::atan2(sa.Cross(sb).GetLength(), sa.Dot(sb));
  };
  std::mt19937_64 random(19);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> total(-1060, 1060), near(-6, 6), spread(-40, 0);
  int scaledCount = 0;
  for (int i = 0; i < 200000; ++i) {
    // Each vector's largest component near 2^ea or 2^eb.
    const int sum = total(random);
    const int ea = sum / 2 + near(random), eb = sum - ea + near(random);
    auto vector = [&](int exponent) {
      return CVector3(std::ldexp(mantissa(random), exponent + spread(random) / 8),
                      std::ldexp(mantissa(random), exponent + spread(random)),
                      std::ldexp(mantissa(random), exponent));
    };
    const CVector3 a = vector(ea), b = vector(eb);
    const double expected = byTheRule(a, b);
    const double scale = largest(a) * largest(b);
    scaledCount += scale >= 0x1p-480 && scale <= 0x1p480 ? 0 : 1;
    ASSERT_EQ(a.GetAngle(b), expected) << "pair " << i;
  }
  // Both formulas were reached.
  EXPECT_GT(scaledCount, 1000);
  EXPECT_LT(scaledCount, 199000);
}

// An axis of length 1e-150, 1e200 or anything between gives the rotation of its direction.
TEST(ExtremeMagnitudes, SetFromAxisAngleOfAnyAxisLength) {
  const CVector3 direction(0.48, -0.6, 0.64);  // of unit length
  const double angle = 1.3;
  const CQuaternion expected = CRotation().SetFromAxisAngle(direction, angle).GetQuaternion();
  for (const double length : {1e-160, 1e-150, 1e150, 1e155, 1e200, 1e300}) {
    const CQuaternion q =
        CRotation().SetFromAxisAngle(Scaled(direction, length), angle).GetQuaternion();
    EXPECT_NEAR(q.GetX(), expected.GetX(), 4 * kEpsilon) << "axis length " << length;
    EXPECT_NEAR(q.GetY(), expected.GetY(), 4 * kEpsilon) << "axis length " << length;
    EXPECT_NEAR(q.GetZ(), expected.GetZ(), 4 * kEpsilon) << "axis length " << length;
    EXPECT_EQ(q.GetW(), expected.GetW()) << "axis length " << length;
  }
  // The smallest subnormal axis still has a direction.
  EXPECT_EQ(CRotation().SetFromAxisAngle(CVector3(0, 0, 5e-324), angle).GetQuaternion(),
            CRotation().SetFromAxisAngle(CVector3(0, 0, 1), angle).GetQuaternion());
  EXPECT_EQ(CRotation().SetFromAxisAngle(CVector3(), angle).GetQuaternion(), CQuaternion());
}

// Quaternions whose squares overflow or underflow are valid directions, normalised as such.
TEST(ExtremeMagnitudes, NormalizeQuaternionsOfAnySize) {
  struct Row {
    const char* name;
    CQuaternion given;
    CQuaternion expected;
  };
  const double third = 1.0 / std::sqrt(3.0);
  const double half = std::sqrt(0.5);
  const Row rows[] = {
      {"squares overflow", {1e308, 1e308, 0, 1e308}, {third, third, 0, third}},
      {"largest doubles", {-1.7e308, 0, 0, 1.7e308}, {-half, 0, 0, half}},
      {"squares underflow", {5e-324, 0, 0, 5e-324}, {half, 0, 0, half}},
      {"squares subnormal", {0, 3e-160, 0, 4e-160}, {0, 0.6, 0, 0.8}},
      {"ordinary", {0, 3, 0, 4}, {0, 0.6, 0, 0.8}},
      {"zero stays zero", {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    CQuaternion q = row.given;
    q.Normalize();
    EXPECT_NEAR(q.GetX(), row.expected.GetX(), 2 * kEpsilon) << row.name;
    EXPECT_NEAR(q.GetY(), row.expected.GetY(), 2 * kEpsilon) << row.name;
    EXPECT_NEAR(q.GetZ(), row.expected.GetZ(), 2 * kEpsilon) << row.name;
    EXPECT_NEAR(q.GetW(), row.expected.GetW(), 2 * kEpsilon) << row.name;
  }
}

}  // namespace
