#include "sdk/math/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "sdk/math/rotation.h"

namespace {

using XSI::MATH::CQuaternion;
using XSI::MATH::CRotation;
using XSI::MATH::CVector3;

const double kPi = std::acos(-1.0);
const double kDegree = 0.017453292519943295;
const double kEpsilon = std::numeric_limits<double>::epsilon();

void ExpectNear(const CQuaternion& actual, const CQuaternion& expected, double tolerance,
                const char* name) {
  EXPECT_NEAR(actual.GetX(), expected.GetX(), tolerance) << name;
  EXPECT_NEAR(actual.GetY(), expected.GetY(), tolerance) << name;
  EXPECT_NEAR(actual.GetZ(), expected.GetZ(), tolerance) << name;
  EXPECT_NEAR(actual.GetW(), expected.GetW(), tolerance) << name;
}

TEST(CQuaternion, StoresScalarLastAndDefaultsToIdentity) {
  const CQuaternion q(0.5, -0.25, 0.125, 0.75);
  double raw[4];
  std::memcpy(raw, &q, sizeof raw);
  EXPECT_EQ(raw[0], 0.5);
  EXPECT_EQ(raw[1], -0.25);
  EXPECT_EQ(raw[2], 0.125);
  EXPECT_EQ(raw[3], 0.75);
  EXPECT_EQ(CQuaternion(), CQuaternion(0.0, 0.0, 0.0, 1.0));
}

TEST(CQuaternion, NormalizeAndConjugate) {
  CQuaternion q(0.0, 3.0, 0.0, 4.0);
  EXPECT_EQ(q.Normalize(), CQuaternion(0.0, 0.6, 0.0, 0.8));
  EXPECT_EQ(q.Conjugate(), CQuaternion(-0.0, -0.6, -0.0, 0.8));
  CQuaternion zero(0.0, 0.0, 0.0, 0.0);
  EXPECT_EQ(zero.Normalize(), CQuaternion(0.0, 0.0, 0.0, 0.0));
}

// Slerp takes the shorter arc: towards -b when the dot product is negative.
TEST(CQuaternion, SlerpTakesTheShorterArc) {
  const double r10 = std::sqrt(10.0);
  struct Row {
    const char* name;
    CQuaternion a, b;
    double t;
    CQuaternion expected;
  };
  const Row rows[] = {
      // 36.87 degrees about +Y, halfway.
      {"short arc", {}, {0, 0.6, 0, 0.8}, 0.5, {0, 1 / r10, 0, 3 / r10}},
      // The same rotation with the opposite sign: halfway along the same short arc, about -Y.
      {"negated end", {}, {0, 0.6, 0, -0.8}, 0.5, {0, -1 / r10, 0, 3 / r10}},
      {"start", {}, {0, 0.6, 0, 0.8}, 0.0, {}},
      {"end", {}, {0, 0.6, 0, 0.8}, 1.0, {0, 0.6, 0, 0.8}},
      {"quarter", {0, 0, 0, 1}, {0, 0, 1, 0}, 0.25, {0, 0, std::sin(kPi / 8), std::cos(kPi / 8)}},
  };
  for (const Row& row : rows) {
    CQuaternion q;
    q.Slerp(row.a, row.b, row.t);
    ExpectNear(q, row.expected, 4 * kEpsilon, row.name);
  }
}

TEST(CQuaternion, SlerpOfEqualRotationsGivesTheFirstExactly) {
  const CQuaternion a(0.1, -0.7, 0.1, std::sqrt(1.0 - 0.51));
  const CQuaternion negated(-a.GetX(), -a.GetY(), -a.GetZ(), -a.GetW());
  for (double t : {0.0, 0.3, 0.5, 1.0, 2.0}) {
    CQuaternion q;
    EXPECT_EQ(q.Slerp(a, a, t), a) << t;
    EXPECT_EQ(q.Slerp(a, negated, t), a) << t;
  }
}

// Slerp keeps the arc of the last pair it was given: a pair that differs from the last by one bit
// (a last digit, the sign of a zero, b negated) must not be answered from it. Each call must give
// the bits that a thread which has slerped nothing before gets for it.
TEST(CQuaternion, SlerpGivesTheSameBitsWhateverPairCameBefore) {
  const CQuaternion a(0.1, -0.7, 0.1, std::sqrt(1.0 - 0.51));
  const CQuaternion b(0.3, 0.2, -0.6, std::sqrt(1.0 - 0.49));
  const CQuaternion bNudged(0.3, 0.2, -0.6, std::nextafter(b.GetW(), 1.0));
  const CQuaternion negatedB(-b.GetX(), -b.GetY(), -b.GetZ(), -b.GetW());
  const CQuaternion zAxis(0.0, 0.0, 1.0, 0.0);
  const CQuaternion zAxisNegativeZero(-0.0, 0.0, 1.0, 0.0);
  const CQuaternion zero(0.0, 0.0, 0.0, 0.0);
  struct Row {
    const char* name;
    CQuaternion a, b;
    double t;
  };
  // Each row follows one that shares a quaternion with it, and most appear twice in a row.
  const Row rows[] = {
      {"a to b", a, b, 0.25},
      {"a to b again", a, b, 0.75},
      {"a to b nudged", a, bNudged, 0.75},
      {"a to -b", a, negatedB, 0.75},
      {"a to b once more", a, b, 0.5},
      {"z to a", zAxis, a, 0.5},
      {"-0 z to a", zAxisNegativeZero, a, 0.5},
      {"zeros", zero, zero, 0.5},
      {"zero to a", zero, a, 0.5},
      {"a to a", a, a, 0.5},
  };
  auto bitsOf = [](const CQuaternion& q) {
    unsigned char bytes[sizeof q];
    std::memcpy(bytes, &q, sizeof q);
    return std::vector<unsigned char>(bytes, bytes + sizeof bytes);
  };
  for (const Row& row : rows) {
    CQuaternion fresh;
    std::thread([&] { fresh.Slerp(row.a, row.b, row.t); }).join();
    CQuaternion q;
    q.Slerp(row.a, row.b, row.t);
    EXPECT_EQ(bitsOf(q), bitsOf(fresh)) << row.name;
  }
}

// At t = 0 and t = 1 Slerp takes the sines it knows (of theta, and of +-0) instead of calling
// for them: the bits must be those of the formula with every sine called.
TEST(CQuaternion, SlerpAtItsEndsGivesTheBitsOfTheCalledSines) {
  const CQuaternion a(0.1, -0.0, 0.1, std::sqrt(1.0 - 0.02));
  const CQuaternion b(-0.3, 0.2, -0.6, -std::sqrt(1.0 - 0.49));  // a . b < 0: towards -b
  const CQuaternion c(0.0, 0.6, 0.0, 0.8);
  const CQuaternion pairs[][2] = {{a, b}, {b, a}, {a, c}, {c, b}};
  auto formula = [](const CQuaternion& p, const CQuaternion& q, double t) {
    const double dot =
        p.GetX() * q.GetX() + p.GetY() * q.GetY() + p.GetZ() * q.GetZ() + p.GetW() * q.GetW();
    const double sign = dot < 0.0 ? -1.0 : 1.0;
    const double qx = sign * q.GetX(), qy = sign * q.GetY(), qz = sign * q.GetZ(),
                 qw = sign * q.GetW();
    const double dx = p.GetX() - qx, dy = p.GetY() - qy, dz = p.GetZ() - qz, dw = p.GetW() - qw;
    const double sx = p.GetX() + qx, sy = p.GetY() + qy, sz = p.GetZ() + qz, sw = p.GetW() + qw;
    const double theta = 2.0 * std::atan2(std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw),
                                          std::sqrt(sx * sx + sy * sy + sz * sz + sw * sw));
    const double weightA = std::sin((1.0 - t) * theta) / std::sin(theta);
    const double weightB = std::sin(t * theta) / std::sin(theta);
    return CQuaternion(weightA * p.GetX() + weightB * qx, weightA * p.GetY() + weightB * qy,
                       weightA * p.GetZ() + weightB * qz, weightA * p.GetW() + weightB * qw);
  };
  for (const auto& pair : pairs) {
    for (double t : {0.0, -0.0, 1.0, 0.5}) {
      CQuaternion q;
      q.Slerp(pair[0], pair[1], t);
      const CQuaternion expected = formula(pair[0], pair[1], t);
      EXPECT_EQ(std::memcmp(&q, &expected, sizeof q), 0) << "t " << t;
    }
  }
}

// A rotation about Y alone gives its own angle in y, over the whole turn (-pi, pi].
TEST(CQuaternion, EulerYOfARotationAboutYIsItsAngle) {
  for (double degrees : {0.0, 2.0, -9.25, 64.0, 90.0, -90.0, 150.0, -150.0, 179.0, 180.0}) {
    CRotation rotation;
    rotation.SetFromAxisAngle(CVector3(0, 1, 0), degrees * kDegree);
    double x, y, z;
    rotation.GetQuaternion().GetXYZAnglesValues(x, y, z);
    EXPECT_NEAR(y, degrees * kDegree, 8 * kEpsilon) << degrees;
    EXPECT_NEAR(x, 0.0, 8 * kEpsilon) << degrees;
    EXPECT_NEAR(z, 0.0, 8 * kEpsilon) << degrees;
  }
  // The exact half turn (0, 1, 0, 0) lands on +pi, not -pi.
  double x, y, z;
  CQuaternion(0, 1, 0, 0).GetXYZAnglesValues(x, y, z);
  EXPECT_EQ(y, kPi);
  // The negated quaternion is the same rotation and gives the same angles.
  CQuaternion(0, -std::sin(0.5), 0, -std::cos(0.5)).GetXYZAnglesValues(x, y, z);
  EXPECT_NEAR(y, 1.0, 8 * kEpsilon);
}

// Property: Euler angles read back what SetFromXYZAngles was given, over seeded random angles in
// the ranges of the split (x within +-pi/2, y and z within +-pi, away from gimbal lock). The
// tolerance is 64 epsilon: each angle passes through a few sines, products and an atan2, each
// within an ulp or two, and the atan2 of rows whose length is cos(y) amplifies the error by up to
// 1/cos(y), which the ranges below keep under 8.
TEST(CQuaternion, EulerAnglesRoundTripOverRandomRotations) {
  std::mt19937_64 generator(20240501);
  std::uniform_real_distribution<double> half(-0.49 * kPi, 0.49 * kPi);
  std::uniform_real_distribution<double> whole(-kPi, kPi);
  for (int n = 0; n < 1000; ++n) {
    const double x = half(generator), z = whole(generator);
    double y = 0.9 * whole(generator);
    if (std::abs(std::abs(y) - kPi / 2) < 0.13) {
      y *= 0.5;  // keep away from gimbal lock
    }
    CRotation rotation;
    rotation.SetFromXYZAngles(CVector3(x, y, z));
    const CVector3 back = rotation.GetXYZAngles();
    EXPECT_NEAR(back.GetX(), x, 64 * kEpsilon) << n;
    EXPECT_NEAR(back.GetY(), y, 64 * kEpsilon) << n;
    EXPECT_NEAR(back.GetZ(), z, 64 * kEpsilon) << n;
  }
}

// Property: slerp of random unit quaternions stays unit, never leaves the shorter arc, and the
// angle it covers grows linearly with t. Tolerances are 16 epsilon: sums of four products of
// unit-sized values and ratios of sines, each a few ulps.
TEST(CQuaternion, SlerpPropertiesOverRandomRotations) {
  std::mt19937_64 generator(7);
  std::normal_distribution<double> normal;
  auto randomUnit = [&] {
    CQuaternion q(normal(generator), normal(generator), normal(generator), normal(generator));
    return q.Normalize();
  };
  auto dot = [](const CQuaternion& a, const CQuaternion& b) {
    return a.GetX() * b.GetX() + a.GetY() * b.GetY() + a.GetZ() * b.GetZ() + a.GetW() * b.GetW();
  };
  for (int n = 0; n < 1000; ++n) {
    const CQuaternion a = randomUnit(), b = randomUnit();
    const double t = std::uniform_real_distribution<double>(0.0, 1.0)(generator);
    CQuaternion q;
    q.Slerp(a, b, t);
    EXPECT_NEAR(dot(q, q), 1.0, 16 * kEpsilon) << n;
    const double full = std::acos(std::min(1.0, std::abs(dot(a, b))));
    // On the shorter arc q stays within a quarter turn of a, so the dot product keeps its sign.
    EXPECT_NEAR(dot(a, q), std::cos(t * full), 1e-12) << n;
  }
}

}  // namespace
