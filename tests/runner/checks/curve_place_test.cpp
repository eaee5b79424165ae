#include "runner/checks/curve_place.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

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

// A curve that winds through space: three turns of a rising spiral with a kink of the control
// polygon, so that points off it have near rivals on other turns.
host::NurbsCurve Spiral() {
  std::vector<host::ControlPoint> points;
  for (int i = 0; i < 19; ++i) {
    const double angle = 1.1 * i;
    const double radius = i == 9 ? 1.0 : 3.0;
    points.push_back({{radius * std::cos(angle), 0.6 * i, radius * std::sin(angle)}, 1.0});
  }
  return *host::NurbsCurve::CreateOpenUniform(points, 3).curve;
}

double Squared(const Vector3& a, const Vector3& b) {
  return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
         (a[2] - b[2]) * (a[2] - b[2]);
}

// The nearest percentage the slow way: 20000 even samples, each best one refined by
// golden-section search between its neighbours.
double NearestByScan(const host::NurbsCurve& curve, const XSI::MATH::CMatrix4& matrix,
                     const Vector3& position) {
  auto distanceAt = [&](double p) {
    return Squared(ToWorld(curve.EvaluatePositionFromPercentage(p).position, matrix), position);
  };
  constexpr int kSamples = 20000;
  int best = 0;
  for (int i = 1; i <= kSamples; ++i) {
    if (distanceAt(100.0 * i / kSamples) < distanceAt(100.0 * best / kSamples)) {
      best = i;
    }
  }
  double low = 100.0 * std::max(best - 1, 0) / kSamples;
  double high = 100.0 * std::min(best + 1, kSamples) / kSamples;
  const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
  while (high - low > 1e-11) {
    const double a = high - ratio * (high - low);
    const double b = low + ratio * (high - low);
    (distanceAt(a) < distanceAt(b) ? high : low) = distanceAt(a) < distanceAt(b) ? b : a;
  }
  return 0.5 * (low + high);
}

// Against the slow scan, for seeded random points on the curve and off it (up to 4 units off, so
// that the nearest point is often on another turn), through a curve object that scales unevenly:
// the same percentage on the curve, and never a farther point off it.
TEST(CurvePlace, FindsTheNearestPointAsADenseScanDoes) {
  const host::NurbsCurve curve = Spiral();
  XSI::MATH::CTransformation transform;
  transform.SetScaling(XSI::MATH::CVector3(1.5, 0.7, 1.0));
  transform.SetRotationFromXYZAngles(XSI::MATH::CVector3(0.4, 1.2, -0.3));
  transform.SetTranslation(XSI::MATH::CVector3(-2, 1, 4));
  const XSI::MATH::CMatrix4 matrix = transform.GetMatrix4();
  const WorldCurve world(curve, matrix);
  std::mt19937 random(20261224);
  std::uniform_real_distribution<double> percentage(0.0, 100.0);
  std::uniform_real_distribution<double> offset(-4.0, 4.0);
  for (int i = 0; i < 60; ++i) {
    const double put = percentage(random);
    const Vector3 on = ToWorld(curve.EvaluatePositionFromPercentage(put).position, matrix);
    EXPECT_NEAR(world.NearestPercentage(on), put, 1e-9) << "on the curve at " << put;
    const Vector3 off = {on[0] + offset(random), on[1] + offset(random), on[2] + offset(random)};
    const double found = world.NearestPercentage(off);
    const double scanned = NearestByScan(curve, matrix, off);
    const auto distanceAt = [&](double p) {
      return std::sqrt(
          Squared(ToWorld(curve.EvaluatePositionFromPercentage(p).position, matrix), off));
    };
    EXPECT_LE(distanceAt(found), distanceAt(scanned) + 1e-12)
        << "off the curve near " << put << ": found " << found << ", the scan " << scanned;
  }
}

// A curve that winds in and out around a point 40 times, each trough nearer than the one before:
// every trough is a stretch where the distance falls and then rises, more than the search keeps
// track of at once, and the nearest is the last. It is found as the slow scan finds it.
TEST(CurvePlace, FindsTheNearestOfManyTroughs) {
  std::vector<host::ControlPoint> points;
  for (int i = 0; i <= 80; ++i) {
    const double angle = 1.9 * std::acos(-1.0) * i / 80;
    const double radius = i % 2 == 0 ? 6.0 : 4.5 - 0.02 * (i / 2);
    points.push_back({{radius * std::cos(angle), radius * std::sin(angle), 0.0}, 1.0});
  }
  const host::NurbsCurve curve = *host::NurbsCurve::CreateOpenUniform(points, 3).curve;
  const XSI::MATH::CMatrix4 identity;
  const Vector3 centre = {0.0, 0.0, 0.5};
  const double found = NearestCurvePercentage(curve, identity, centre);
  const double scanned = NearestByScan(curve, identity, centre);
  const auto distanceAt = [&](double p) {
    return std::sqrt(
        Squared(ToWorld(curve.EvaluatePositionFromPercentage(p).position, identity), centre));
  };
  EXPECT_GT(found, 95.0);
  EXPECT_LE(distanceAt(found), distanceAt(scanned) + 1e-12)
      << "found " << found << ", the scan " << scanned;
}

// Where a closed curve's start and end meet, the intended percentage picks the pass, then the
// direction given, and where both passes run alike (a smooth seam), the hint does; elsewhere none
// changes the answer.
TEST(CurvePlace, TheIntentTheDirectionAndThenTheHintChooseBetweenEquallyNearPasses) {
  // Leaves along +X and comes back along -Y; the smooth one leaves and comes back along +X.
  const host::NurbsCurve corner =
      *host::NurbsCurve::CreateOpenUniform(
           {{{0, 0, 0}, 1}, {{6, 0, 0}, 1}, {{6, 6, 0}, 1}, {{0, 6, 0}, 1}, {{0, 0, 0}, 1}}, 3)
           .curve;
  const host::NurbsCurve smooth = *host::NurbsCurve::CreateOpenUniform({{{0, 0, 0}, 1},
                                                                        {{2, 0, 0}, 1},
                                                                        {{4, 3, 0}, 1},
                                                                        {{0, 5, 0}, 1},
                                                                        {{-4, 3, 0}, 1},
                                                                        {{-2, 0, 0}, 1},
                                                                        {{0, 0, 0}, 1}},
                                                                       3)
                                       .curve;
  struct Case {
    const char* name;
    const host::NurbsCurve* curve;
    Vector3 position;
    Vector3 direction;
    double hint;
    double expected;
    double intended = std::numeric_limits<double>::quiet_NaN();  // none
  };
  const Case cases[] = {
      {"corner, along the start", &corner, {0, 0, 0}, {1, 0, 0}, 100, 0},
      {"corner, along the end", &corner, {0, 0, 0}, {0, -1, 0}, 0, 100},
      {"corner, no direction, hint at the end", &corner, {0, 0, 0}, {}, 90, 100},
      {"corner, no direction, no hint", &corner, {0, 0, 0}, {}, 0, 0},
      {"smooth, hint near the end", &smooth, {0, 0, 0}, {1, 0, 0}, 75, 100},
      {"smooth, hint near the start", &smooth, {0, 0, 0}, {1, 0, 0}, 25, 0},
      {"smooth, meant for the start, hint near the end", &smooth, {0, 0, 0}, {1, 0, 0}, 75, 0, 0},
      {"smooth, meant for the end, hint near the start",
       &smooth,
       {0, 0, 0},
       {1, 0, 0},
       0,
       100,
       100},
      {"corner, meant past the end, against the direction",
       &corner,
       {0, 0, 0},
       {1, 0, 0},
       0,
       100,
       130},
      {"one nearest point, meant elsewhere", &corner, {6, 0.5, 0}, {}, 0, -1, 80},
      {"one nearest point, against the direction and the hint",
       &corner,
       {6, 0.5, 0},
       {0, 0, 1},
       0,
       -1},
  };
  const XSI::MATH::CMatrix4 identity;
  for (const Case& c : cases) {
    const double expected =
        c.expected >= 0 ? c.expected : NearestCurvePercentage(*c.curve, identity, c.position);
    auto intended = [&c] { return c.intended; };
    auto direction = [&c] { return c.direction; };
    const CurvePlace place =
        WorldCurve(*c.curve, identity)
            .NearestPlace(c.position, c.hint, PlaceTieBreaks{intended, direction});
    EXPECT_EQ(place.percentage, expected) << c.name;
    // Only a choice between passes asks the tie-breaks, and says so.
    EXPECT_EQ(place.tiesAsked, c.expected >= 0) << c.name;
  }
}

TEST(CurvePlace, SamplesRunFromStartToEnd) {
  const std::vector<Vector3> points = SampleCurve(Arc(), XSI::MATH::CMatrix4(), 5);
  ASSERT_EQ(points.size(), 5u);
  EXPECT_EQ(points.front(), (Vector3{0, 0, 0}));
  EXPECT_EQ(points.back(), (Vector3{8, 6, 0}));
}

}  // namespace
}  // namespace runner
