#include "sdk/math/rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using XSI::MATH::CMatrix3;
using XSI::MATH::CQuaternion;
using XSI::MATH::CRotation;
using XSI::MATH::CVector3;

const double kPi = std::acos(-1.0);
const double kEpsilon = std::numeric_limits<double>::epsilon();

CVector3 Times(const CVector3& v, const CMatrix3& m) {
  return CVector3(
      v.GetX() * m.GetValue(0, 0) + v.GetY() * m.GetValue(1, 0) + v.GetZ() * m.GetValue(2, 0),
      v.GetX() * m.GetValue(0, 1) + v.GetY() * m.GetValue(1, 1) + v.GetZ() * m.GetValue(2, 1),
      v.GetX() * m.GetValue(0, 2) + v.GetY() * m.GetValue(1, 2) + v.GetZ() * m.GetValue(2, 2));
}

CMatrix3 Times(const CMatrix3& a, const CMatrix3& b) {
  CMatrix3 m;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      m.SetValue(r, c,
                 a.GetValue(r, 0) * b.GetValue(0, c) + a.GetValue(r, 1) * b.GetValue(1, c) +
                     a.GetValue(r, 2) * b.GetValue(2, c));
    }
  }
  return m;
}

void ExpectNear(const CVector3& actual, const CVector3& expected, double tolerance,
                const char* name) {
  EXPECT_NEAR(actual.GetX(), expected.GetX(), tolerance) << name;
  EXPECT_NEAR(actual.GetY(), expected.GetY(), tolerance) << name;
  EXPECT_NEAR(actual.GetZ(), expected.GetZ(), tolerance) << name;
}

// Right-handed quarter turns in row-vector form: the rows are the images of the axes.
TEST(CRotation, QuarterTurnsCarryTheAxesRightHanded) {
  struct Row {
    const char* name;
    CVector3 axis;
    CVector3 from, to;
  };
  const Row rows[] = {
      {"about +Z, Y onto -X", {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
      {"about +Z, X onto Y", {0, 0, 5}, {1, 0, 0}, {0, 1, 0}},
      {"about +X, Y onto Z", {2, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"about +Y, Z onto X", {0, 0.5, 0}, {0, 0, 1}, {1, 0, 0}},
  };
  for (const Row& row : rows) {
    CRotation rotation;
    rotation.SetFromAxisAngle(row.axis, kPi / 2);
    ExpectNear(Times(row.from, rotation.GetMatrix()), row.to, 2 * kEpsilon, row.name);
  }
  CRotation aboutZ;
  aboutZ.SetFromAxisAngle(CVector3(0, 0, 1), kPi / 2);
  const double half = std::sqrt(0.5);
  const CQuaternion q = aboutZ.GetQuaternion();
  EXPECT_NEAR(q.GetZ(), half, kEpsilon);
  EXPECT_NEAR(q.GetW(), half, kEpsilon);
  const CMatrix3 m = aboutZ.GetMatrix();
  ExpectNear(CVector3(m.GetValue(1, 0), m.GetValue(1, 1), m.GetValue(1, 2)), CVector3(-1, 0, 0),
             2 * kEpsilon, "row 1 of a quarter turn about +Z");
}

// A zero axis gives the identity; an axis however short keeps its direction.
TEST(CRotation, ZeroAxisGivesTheIdentity) {
  CRotation rotation;
  rotation.SetFromAxisAngle(CVector3(1, 0, 0), 1.0);
  EXPECT_EQ(rotation.SetFromAxisAngle(CVector3(0, 0, 0), 2.0).GetQuaternion(), CQuaternion());
  EXPECT_EQ(rotation.SetFromAxisAngle(CVector3(0x1p-700, 0, -0x1p-700), 2.0).GetQuaternion(),
            CRotation().SetFromAxisAngle(CVector3(1, 0, -1), 2.0).GetQuaternion());
}

// Property over seeded random vector pairs: the rotation by their angle about a x b carries a onto
// the direction of b, whatever the lengths. The tolerance is 32 epsilon per unit of length: the
// axis is normalised, the half-angle sine and cosine and the matrix elements each add a few ulps,
// and the pairs are kept at least 0.1 radian from parallel or opposite, where the axis itself
// would carry the cross product's rounding.
TEST(CRotation, AxisAngleCarriesAOntoB) {
  std::mt19937_64 generator(12345);
  std::normal_distribution<double> normal;
  int checked = 0;
  while (checked < 1000) {
    const CVector3 a(normal(generator), normal(generator), normal(generator));
    const CVector3 b(normal(generator), normal(generator), normal(generator));
    const double angle = a.GetAngle(b);
    if (angle < 0.1 || angle > kPi - 0.1) {
      continue;
    }
    CRotation rotation;
    rotation.SetFromAxisAngle(a.Cross(b), angle);
    const CVector3 image = Times(a, rotation.GetMatrix());
    const double scale = a.GetLength() / b.GetLength();
    ExpectNear(image, CVector3(b.GetX() * scale, b.GetY() * scale, b.GetZ() * scale),
               32 * kEpsilon * a.GetLength(), "random pair");
    ++checked;
  }
}

// XYZ Euler angles apply X first: with row vectors the matrix is Rx * Ry * Rz.
TEST(CRotation, XYZAnglesApplyXThenYThenZ) {
  const double x = 0.3, y = -1.1, z = 2.5;
  CRotation rx, ry, rz, xyz;
  rx.SetFromAxisAngle(CVector3(1, 0, 0), x);
  ry.SetFromAxisAngle(CVector3(0, 1, 0), y);
  rz.SetFromAxisAngle(CVector3(0, 0, 1), z);
  xyz.SetFromXYZAngles(CVector3(x, y, z));
  const CMatrix3 expected = Times(Times(rx.GetMatrix(), ry.GetMatrix()), rz.GetMatrix());
  const CMatrix3 actual = xyz.GetMatrix();
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(actual.Get()[i], expected.Get()[i], 8 * kEpsilon) << i;
  }
}

}  // namespace
