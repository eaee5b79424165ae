#include "spine/rotation_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sdk/math/rotation.h"

namespace {

using spine::Release;
using XSI::MATH::CMatrix3;
using XSI::MATH::CMatrix4;
using XSI::MATH::CQuaternion;
using XSI::MATH::CRotation;
using XSI::MATH::CVector3;

const double kPi = std::acos(-1.0);
const double kEpsilon = std::numeric_limits<double>::epsilon();

// Products of the basis quaternions, exact: i j = k, j i = -k, i i = -1, and so on.
TEST(HamiltonProduct, MultipliesTheBasisQuaternions) {
  const CQuaternion one(0, 0, 0, 1), i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0);
  struct Row {
    const char* name;
    CQuaternion p, q, expected;
  };
  const Row rows[] = {
      {"i j = k", i, j, k},
      {"j i = -k", j, i, {0, 0, -1, 0}},
      {"j k = i", j, k, i},
      {"k i = j", k, i, j},
      {"i i = -1", i, i, {0, 0, 0, -1}},
      {"1 q = q", one, {0.5, -0.5, 0.25, 0.75}, {0.5, -0.5, 0.25, 0.75}},
      {"general", {1, 2, 3, 4}, {5, 6, 7, 8}, {24, 48, 48, -6}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(spine::HamiltonProduct(row.p, row.q), row.expected) << row.name;
  }
}

// p (x) q applies q first: a quarter turn about X then about Z carries Y onto Z (the Z turn keeps
// it), while the other order carries Y onto -X.
TEST(HamiltonProduct, AppliesTheRightOperandFirst) {
  CRotation aboutX, aboutZ;
  aboutX.SetFromAxisAngle(CVector3(1, 0, 0), kPi / 2);
  aboutZ.SetFromAxisAngle(CVector3(0, 0, 1), kPi / 2);
  const CVector3 y(0, 1, 0);
  const CQuaternion xThenZ = spine::HamiltonProduct(aboutZ.GetQuaternion(), aboutX.GetQuaternion());
  const CQuaternion zThenX = spine::HamiltonProduct(aboutX.GetQuaternion(), aboutZ.GetQuaternion());
  const CVector3 a = spine::RotateVector(xThenZ, y);
  const CVector3 b = spine::RotateVector(zThenX, y);
  EXPECT_NEAR(a.GetX(), 0.0, 4 * kEpsilon);
  EXPECT_NEAR(a.GetY(), 0.0, 4 * kEpsilon);
  EXPECT_NEAR(a.GetZ(), 1.0, 4 * kEpsilon);
  EXPECT_NEAR(b.GetX(), -1.0, 4 * kEpsilon);
  EXPECT_NEAR(b.GetY(), 0.0, 4 * kEpsilon);
  EXPECT_NEAR(b.GetZ(), 0.0, 4 * kEpsilon);
  // conj(a) (x) b is b relative to a: a (x) (conj(a) (x) b) gives b back.
  const CQuaternion relative = spine::HamiltonProduct(spine::Conjugate(xThenZ), zThenX);
  const CQuaternion back = spine::HamiltonProduct(xThenZ, relative);
  EXPECT_NEAR(back.GetX(), zThenX.GetX(), 4 * kEpsilon);
  EXPECT_NEAR(back.GetY(), zThenX.GetY(), 4 * kEpsilon);
  EXPECT_NEAR(back.GetZ(), zThenX.GetZ(), 4 * kEpsilon);
  EXPECT_NEAR(back.GetW(), zThenX.GetW(), 4 * kEpsilon);
}

// Row vectors: (1, 0, 0) picks row 0, (0, 1, 0) row 1; exact integer arithmetic.
TEST(MultiplyVectorByMatrix, TakesTheVectorAsARow) {
  const CMatrix3 m(1, 2, 3,  //
                   4, 5, 6,  //
                   7, 8, 9);
  EXPECT_EQ(spine::MultiplyVectorByMatrix(CVector3(1, 0, 0), m), CVector3(1, 2, 3));
  EXPECT_EQ(spine::MultiplyVectorByMatrix(CVector3(0, 1, 0), m), CVector3(4, 5, 6));
  EXPECT_EQ(spine::MultiplyVectorByMatrix(CVector3(1, 2, 3), m), CVector3(30, 36, 42));
  // The rotation matrix of a quarter turn about +Z has row 1 (-1, 0, 0): Y onto -X.
  CRotation aboutZ;
  aboutZ.SetFromAxisAngle(CVector3(0, 0, 1), kPi / 2);
  const CVector3 image = spine::MultiplyVectorByMatrix(CVector3(0, 1, 0), aboutZ.GetMatrix());
  EXPECT_NEAR(image.GetX(), -1.0, 2 * kEpsilon);
  EXPECT_NEAR(image.GetY(), 0.0, 2 * kEpsilon);
}

// An affine matrix keeps w' = 1; a projective one shows the reciprocal (V1_7) against the divide
// (V1_5): 5 * (1/3) and 5 / 3 differ in the last bit.
TEST(TransformPoint, DividesByWAsEachReleaseDoes) {
  const CMatrix4 affine(0, 1, 0, 0,   //
                        -1, 0, 0, 0,  //
                        0, 0, 2, 0,   //
                        10, 20, 30, 1);
  for (Release release : {Release::V1_7, Release::V1_5}) {
    EXPECT_EQ(spine::TransformPoint(CVector3(1, 2, 3), affine, release), CVector3(8, 21, 36));
  }
  const CMatrix4 projective(1, 0, 0, 0,  //
                            0, 1, 0, 0,  //
                            0, 0, 1, 0,  //
                            5, 5, 5, 3);
  const double w = 3.0, reciprocal = 1.0 / w;
  ASSERT_NE(5.0 * reciprocal, 5.0 / w);
  EXPECT_EQ(spine::TransformPoint(CVector3(0, 0, 0), projective, Release::V1_7).GetX(),
            5.0 * reciprocal);
  EXPECT_EQ(spine::TransformPoint(CVector3(0, 0, 0), projective, Release::V1_5).GetX(), 5.0 / w);
}

TEST(RotateVector, AgreesWithTheRotationMatrix) {
  CRotation rotation;
  rotation.SetFromAxisAngle(CVector3(1, -2, 0.5), 0.7);
  const CVector3 v(0.3, 1.7, -2.2);
  const CVector3 byQuaternion = spine::RotateVector(rotation.GetQuaternion(), v);
  const CVector3 byMatrix = spine::MultiplyVectorByMatrix(v, rotation.GetMatrix());
  EXPECT_NEAR(byQuaternion.GetX(), byMatrix.GetX(), 16 * kEpsilon);
  EXPECT_NEAR(byQuaternion.GetY(), byMatrix.GetY(), 16 * kEpsilon);
  EXPECT_NEAR(byQuaternion.GetZ(), byMatrix.GetZ(), 16 * kEpsilon);
}

}  // namespace
