#include "sdk/math/transformation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using XSI::MATH::CMatrix3;
using XSI::MATH::CMatrix4;
using XSI::MATH::CQuaternion;
using XSI::MATH::CTransformation;
using XSI::MATH::CVector3;

TEST(CTransformation, DefaultsToIdentity) {
  const CTransformation transform;
  EXPECT_EQ(transform.GetScaling(), CVector3(1, 1, 1));
  EXPECT_EQ(transform.GetTranslation(), CVector3(0, 0, 0));
  EXPECT_EQ(transform.GetRotationQuaternion(), CQuaternion());
  EXPECT_EQ(transform.GetMatrix4(), CMatrix4());
  EXPECT_EQ(transform.GetRotationMatrix3(), CMatrix3());
}

// Scaling, then rotation, then translation for row vectors: row r of the rotation scaled by
// scaling component r, the translation in elements 12 to 14, the last column (0, 0, 0, 1).
TEST(CTransformation, Matrix4ComposesScalingRotationTranslation) {
  CTransformation transform;
  transform.SetScaling(CVector3(2, 3, 4));
  transform.SetTranslation(CVector3(10, 20, 30));

  // A half turn about +Z has exact elements: X onto -X, Y onto -Y.
  transform.SetRotationFromQuaternion(CQuaternion(0, 0, 1, 0));
  const CMatrix4 halfTurn(-2, 0, 0, 0,  //
                          0, -3, 0, 0,  //
                          0, 0, 4, 0,   //
                          10, 20, 30, 1);
  EXPECT_EQ(transform.GetMatrix4(), halfTurn);

  // A quarter turn about +Z: each row is the rotation row times its own scaling component.
  const double half = std::sqrt(0.5);
  transform.SetRotationFromQuaternion(CQuaternion(0, 0, half, half));
  EXPECT_EQ(transform.GetRotationQuaternion(), CQuaternion(0, 0, half, half));
  const CMatrix4 m = transform.GetMatrix4();
  const CMatrix3 r = transform.GetRotationMatrix3();
  const double scaling[3] = {2, 3, 4};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      EXPECT_EQ(m.GetValue(row, column), scaling[row] * r.GetValue(row, column))
          << row << "," << column;
    }
    EXPECT_EQ(m.GetValue(row, 3), 0.0) << row;
  }
  EXPECT_EQ(m.Get()[12], 10.0);
  EXPECT_EQ(m.Get()[13], 20.0);
  EXPECT_EQ(m.Get()[14], 30.0);
  EXPECT_EQ(m.Get()[15], 1.0);
}

TEST(CTransformation, EulerAnglesPassThroughTheRotation) {
  CTransformation transform;
  transform.SetRotationFromXYZAngles(CVector3(0.25, -0.5, 1.0));
  const CVector3 angles = transform.GetRotationXYZAngles();
  EXPECT_NEAR(angles.GetX(), 0.25, 1e-15);
  EXPECT_NEAR(angles.GetY(), -0.5, 1e-15);
  EXPECT_NEAR(angles.GetZ(), 1.0, 1e-15);
}

}  // namespace
