#include "runner/curve_place.h"

#include <gtest/gtest.h>

#include "sdk/math/transformation.h"

namespace runner {
namespace {

host::NurbsCurve Arc() {
  std::vector<host::ControlPoint> points = {
      {{0, 0, 0}, 1}, {{0, 4, 0}, 1}, {{4, 6, 0}, 1}, {{8, 6, 0}, 1}};
  return *host::NurbsCurve::CreateOpenUniform(points, 3).curve;
}

// A vertebra put on the curve at a percentage is found at that percentage again, also through a
// rotated, scaled and moved curve object.
TEST(CurvePlace, FindsThePercentageOfAPointOnTheCurve) {
  const host::NurbsCurve curve = Arc();
  XSI::MATH::CTransformation transform;
  transform.SetScaling(XSI::MATH::CVector3(2.0, 0.5, 1.0));
  transform.SetRotationFromXYZAngles(XSI::MATH::CVector3(0.3, -0.7, 1.1));
  transform.SetTranslation(XSI::MATH::CVector3(5, -2, 3));
  for (const XSI::MATH::CMatrix4& matrix : {XSI::MATH::CMatrix4(), transform.GetMatrix4()}) {
    for (double percentage : {0.0, 0.5, 12.5, 50.0, 87.25, 99.9, 100.0}) {
      const Vector3 point =
          ToWorld(curve.EvaluatePositionFromPercentage(percentage).position, matrix);
      EXPECT_NEAR(NearestCurvePercentage(curve, matrix, point), percentage, 1e-6)
          << "at " << percentage;
    }
  }
}

TEST(CurvePlace, APointOffTheCurveGivesItsNearestPoint) {
  // Beyond the start of the curve, the start; beside its end, the end.
  const host::NurbsCurve curve = Arc();
  const XSI::MATH::CMatrix4 identity;
  EXPECT_EQ(NearestCurvePercentage(curve, identity, {0, -3, 0}), 0.0);
  EXPECT_EQ(NearestCurvePercentage(curve, identity, {12, 6, 0}), 100.0);
}

TEST(CurvePlace, SamplesRunFromStartToEnd) {
  const std::vector<Vector3> points = SampleCurve(Arc(), XSI::MATH::CMatrix4(), 5);
  ASSERT_EQ(points.size(), 5u);
  EXPECT_EQ(points.front(), (Vector3{0, 0, 0}));
  EXPECT_EQ(points.back(), (Vector3{8, 6, 0}));
}

}  // namespace
}  // namespace runner
