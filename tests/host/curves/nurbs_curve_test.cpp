#include "host/curves/nurbs_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "host/curves/arc_length.h"
#include "host/curves/nurbs_basis.h"

namespace host {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The cosine of 45 degrees: both the middle weight that turns a quadratic into a quarter circle
// and the coordinates of the arc's midpoint at radius 1.
const double kRootHalf = std::sqrt(0.5);

// For input that must be accepted: the result has to hold a curve, which is moved out of the
// by-value parameter. A refusal is reported with its description.
NurbsCurve Build(NurbsCurveResult result) {
  EXPECT_EQ(result.error, NurbsCurveError::kNone) << Describe(result.error);
  return std::move(*result.curve);
}

double Distance(const Point3& a, const Point3& b) {
  return Length(a - b);
}

// Rational quadratic quarter circle of radius r in the XY plane, from (r, 0, 0) to (0, r, 0).
NurbsCurve QuarterCircle(double r) {
  // Three points of degree 2 need 3 + 2 + 1 = 6 knots. At u = 0.5 the weighted basis values are
  // 0.25, 0.3536 and 0.25, so x = r * 0.6036 / 0.8536 = 0.7071 r, which lies on the circle at 45
  // degrees.
  return Build(NurbsCurve::Create({{{r, 0, 0}, 1.0}, {{r, r, 0}, kRootHalf}, {{0, r, 0}, 1.0}}, 2,
                                  {0, 0, 0, 1, 1, 1}));
}

// Full circle of radius r from nine control points on a square, with double interior knots: the
// speed jumps at each interior knot.
NurbsCurve FullCircle(double r) {
  // Counterclockwise round the square, the last point repeating the first to close the curve. Even
  // entries lie on the circle, at the middles of the sides; odd entries are the square's corners.
  const double corners[9][2] = {{1, 0},   {1, 1},  {0, 1},  {-1, 1}, {-1, 0},
                                {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
  std::vector<ControlPoint> points;
  for (int i = 0; i < 9; ++i) {
    // Corners take the quarter circle's middle weight and points on the circle take 1, so points 0
    // to 2, 2 to 4 and so on each form one quarter.
    points.push_back({{r * corners[i][0], r * corners[i][1], 0}, i % 2 == 1 ? kRootHalf : 1.0});
  }
  // Nine points of degree 2 need 12 knots. An interior knot repeated as often as the degree makes
  // the curve pass through a control point there: points 2, 4 and 6 at 0.25, 0.5 and 0.75.
  return Build(NurbsCurve::Create(points, 2, {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1}));
}

// A cubic through uneven 3D control points with weights, so that the speed varies strongly.
NurbsCurve WavyCubic() {
  // Seven points of degree 3 take 11 knots. The spans are 0.1, 0.4, 0.05 and 1.45 wide, and the
  // parameter ends at 2 rather than 1, so code that assumed even spans or a unit range would show
  // up.
  return Build(NurbsCurve::Create({{{0, 0, 0}, 1.0},
                                   {{1, 2, 0}, 0.5},
                                   {{3, -1, 1}, 2.0},
                                   {{3.2, 4, 2}, 1.0},
                                   {{6, 0, -1}, 1.5},
                                   {{9, 0.5, 0}, 1.0},
                                   {{9.1, 0.6, 0.1}, 1.0}},
                                  3, {0, 0, 0, 0, 0.1, 0.5, 0.55, 2, 2, 2, 2}));
}

// Arc length by brute force, independent of the library's integration: a five-point
// Gauss-Legendre rule on `pieces` equal pieces of every knot span, cumulated.
class ReferenceArcLength {
 public:
  explicit ReferenceArcLength(const NurbsCurve& curve, int pieces = 2048) : curve_(curve) {
    // A clamped end repeats its knot degree + 1 times, so dropping `degree` knots from each side
    // leaves one copy of each end.
    std::vector<double> knots(curve.Knots().begin() + curve.Degree(),
                              curve.Knots().end() - curve.Degree());
    // Repeated interior knots would make spans of zero width. The full circle's 12 knots become 8
    // after trimming and 5 here: 0, 0.25, 0.5, 0.75 and 1.
    knots.erase(std::unique(knots.begin(), knots.end()), knots.end());
    bounds_.push_back(knots.front());
    sums_.push_back(0.0);
    // Pieces never straddle a knot, where the derivatives may jump and the quadrature would lose
    // its accuracy. The full circle gets 4 * 2048 pieces.
    for (std::size_t i = 0; i + 1 < knots.size(); ++i) {
      for (int k = 1; k <= pieces; ++k) {
        const double u = knots[i] + (knots[i + 1] - knots[i]) * k / pieces;
        // Must run before u is appended, because bounds_.back() is still the start of this piece.
        // Afterwards sums_[i] is the length from the curve's start to bounds_[i].
        sums_.push_back(sums_.back() + Integrate(bounds_.back(), u));
        bounds_.push_back(u);
      }
    }
  }

  double Total() const { return sums_.back(); }

  double At(double u) const {
    // The index of the last bound not greater than u. For u below the first bound the subtraction
    // gives -1, which is raised to 0.
    const std::size_t i = static_cast<std::size_t>(std::max<std::ptrdiff_t>(
        0, std::upper_bound(bounds_.begin(), bounds_.end(), u) - bounds_.begin() - 1));
    // The last bound has no piece after it, so the end of the curve and anything beyond it give
    // the whole length.
    if (i + 1 >= bounds_.size()) {
      return sums_.back();
    }
    // The stored sum covers the whole pieces before u; only the part of the current piece up to u
    // is integrated anew.
    return sums_[i] + Integrate(bounds_[i], u);
  }

  // The parameter at arc length s, by bisection to the last bit.
  double ParameterAt(double s) const {
    // The bracket starts as the whole parameter range. Halving it is valid because the arc length
    // never decreases with the parameter.
    double low = bounds_.front();
    double high = bounds_.back();
    for (int i = 0; i < 200 && high - low > 0; ++i) {
      const double mid = 0.5 * (low + high);
      // Once low and high are neighbouring doubles their midpoint rounds to one of them and the
      // bracket can't shrink further; the limit of 200 rounds is only a backstop.
      if (mid == low || mid == high) {
        break;
      }
      (At(mid) < s ? low : high) = mid;
    }
    return 0.5 * (low + high);
  }

 private:
  // Maps the rule's nodes from [-1, 1] onto [a, b]. The weights add up to 2, so with the factor (b
  // - a) / 2 a constant speed v gives v * (b - a).
  double Integrate(double a, double b) const {
    static const double x[5] = {0.0, 0.5384693101056831, -0.5384693101056831, 0.9061798459386640,
                                -0.9061798459386640};
    static const double w[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                0.2369268850561891, 0.2369268850561891};
    double sum = 0.0;
    for (int i = 0; i < 5; ++i) {
      // The speed, the length of the derivative vector, is what integrates to arc length.
      sum += w[i] * Length(curve_.FirstDerivative(0.5 * (a + b) + 0.5 * (b - a) * x[i]));
    }
    return 0.5 * (b - a) * sum;
  }

  // A reference, not a copy: the curve must outlive this object and keep its control points
  // meanwhile, or the stored sums no longer match the derivatives.
  const NurbsCurve& curve_;
  // Piece boundaries in increasing order, parallel to sums_. Both begin with one entry for the
  // curve's start, so they hold one more entry than there are pieces.
  std::vector<double> bounds_;
  std::vector<double> sums_;
};

// The expected vectors have count + degree + 1 knots, of which count - degree - 1 are interior: 5
// points of degree 2 give 8 knots with two inside, at 1/3 and 2/3.
TEST(OpenUniformKnots, EvenInteriorKnotsBetweenClampedEnds) {
  struct Row {
    int count;
    int degree;
    std::vector<double> knots;
  };
  const Row rows[] = {
      {2, 1, {0, 0, 1, 1}},
      {4, 3, {0, 0, 0, 0, 1, 1, 1, 1}},  // one Bezier piece
      {5, 2, {0, 0, 0, 1.0 / 3, 2.0 / 3, 1, 1, 1}},
      {6, 3, {0, 0, 0, 0, 1.0 / 3, 2.0 / 3, 1, 1, 1, 1}},
      {5, 1, {0, 0, 0.25, 0.5, 0.75, 1, 1}},
  };
  for (const Row& row : rows) {
    // Compares doubles exactly, so an interior knot must be the same double as the quotient in the
    // row; a knot made by adding up rounded steps could differ in its last bit.
    EXPECT_EQ(OpenUniformKnots(row.count, row.degree), row.knots)
        << row.count << " points, degree " << row.degree;
  }
}

TEST(NurbsCurve, CreateOpenUniformUsesTheGeneratedKnots) {
  const NurbsCurve curve = Build(NurbsCurve::CreateOpenUniform(
      {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{2, 1, 0}}, {{2, 2, 0}}}, 2));
  EXPECT_EQ(curve.Knots(), OpenUniformKnots(5, 2));
  EXPECT_EQ(curve.StartParameter(), 0.0);
  EXPECT_EQ(curve.EndParameter(), 1.0);
}

TEST(NurbsCurve, RefusesInvalidInput) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<ControlPoint> four = {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}, {{3, 0, 0}}};
  auto withPoint = [&](ControlPoint p) {
    std::vector<ControlPoint> points = four;
    points[2] = p;
    return points;
  };
  struct Row {
    const char* what;
    std::vector<ControlPoint> points;
    int degree;
    std::vector<double> knots;
    NurbsCurveError error;
  };
  const Row rows[] = {
      {"degree 0", four, 0, {0, 0, 0, 1, 1}, NurbsCurveError::kDegreeBelowOne},
      {"negative degree", four, -2, {0, 1}, NurbsCurveError::kDegreeBelowOne},
      {"4 points for degree 4",
       four,
       4,
       {0, 0, 0, 0, 0, 1, 1, 1, 1},
       NurbsCurveError::kTooFewControlPoints},
      {"no points", {}, 1, {0, 0, 1, 1}, NurbsCurveError::kTooFewControlPoints},
      {"one knot short", four, 2, {0, 0, 0, 1, 1, 1}, NurbsCurveError::kWrongKnotCount},
      {"one knot over", four, 2, {0, 0, 0, 0.5, 0.7, 1, 1, 1}, NurbsCurveError::kWrongKnotCount},
      {"decreasing", four, 2, {0, 0, 0, 0.6, 0.4, 1, 1}, NurbsCurveError::kDecreasingKnots},
      {"start not clamped", four, 2, {0, 0, 0.2, 0.5, 1, 1, 1}, NurbsCurveError::kEndsNotClamped},
      {"end not clamped", four, 2, {0, 0, 0, 0.5, 0.8, 1, 1}, NurbsCurveError::kEndsNotClamped},
      {"start repeated too often",
       four,
       2,
       {0, 0, 0, 0, 1, 1, 1},
       NurbsCurveError::kEndsNotClamped},
      {"all knots equal", four, 3, {1, 1, 1, 1, 1, 1, 1, 1}, NurbsCurveError::kEndsNotClamped},
      {"polyline corner knot doubled",
       {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}, {{3, 0, 0}}, {{4, 0, 0}}},
       1,
       {0, 0, 0.25, 0.5, 0.5, 1, 1},
       NurbsCurveError::kInteriorKnotAboveDegree},
      {"interior break",
       {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}, {{3, 0, 0}}, {{4, 0, 0}}, {{5, 0, 0}}},
       2,
       {0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1},
       NurbsCurveError::kInteriorKnotAboveDegree},
      {"zero weight",
       withPoint({{2, 1, 0}, 0.0}),
       3,
       {0, 0, 0, 0, 1, 1, 1, 1},
       NurbsCurveError::kNonPositiveWeight},
      {"negative weight",
       withPoint({{2, 1, 0}, -1.0}),
       3,
       {0, 0, 0, 0, 1, 1, 1, 1},
       NurbsCurveError::kNonPositiveWeight},
      {"NaN coordinate",
       withPoint({{2, nan, 0}, 1.0}),
       3,
       {0, 0, 0, 0, 1, 1, 1, 1},
       NurbsCurveError::kNonFiniteValue},
      {"infinite coordinate",
       withPoint({{2, 0, -inf}, 1.0}),
       3,
       {0, 0, 0, 0, 1, 1, 1, 1},
       NurbsCurveError::kNonFiniteValue},
      {"NaN weight",
       withPoint({{2, 1, 0}, nan}),
       3,
       {0, 0, 0, 0, 1, 1, 1, 1},
       NurbsCurveError::kNonFiniteValue},
      {"NaN knot", four, 2, {0, 0, 0, nan, 1, 1, 1}, NurbsCurveError::kNonFiniteValue},
      {"infinite end knot",
       four,
       2,
       {0, 0, 0, 0.5, inf, inf, inf},
       NurbsCurveError::kNonFiniteValue},
      {"weights 1e-4 and 1e4",
       {{{0, 0, 0}, 1e-4}, {{0, 3, 0}, 1e4}, {{0, 7, 0}, 1e-4}, {{0, 10, 0}, 1e4}},
       1,
       {0, 0, 1.0 / 3, 2.0 / 3, 1, 1},
       NurbsCurveError::kWeightRatioAboveLimit},
      {"weights 1e-300 and 1e300",
       {{{0, 0, 0}, 1e-300}, {{0, 10, 0}, 1e300}},
       1,
       {0, 0, 1, 1},
       NurbsCurveError::kWeightRatioAboveLimit},
      {"weights just over the limit",
       withPoint({{2, 1, 0}, 1.0001e4}),
       3,
       {0, 0, 0, 0, 1, 1, 1, 1},
       NurbsCurveError::kWeightRatioAboveLimit},
      {"knots from -1e308 to 1e308",
       four,
       2,
       {-1e308, -1e308, -1e308, 0, 1e308, 1e308, 1e308},
       NurbsCurveError::kKnotRangeNotFinite},
      {"points from -1e308 to 1e308",
       {{{-1e308, 0, 0}}, {{1e308, 0, 0}}},
       1,
       {0, 0, 1, 1},
       NurbsCurveError::kCurveTooLarge},
      {"points 1e101 apart",
       {{{0, 0, 0}}, {{0, 0, 1e101}}},
       1,
       {0, 0, 1, 1},
       NurbsCurveError::kCurveTooLarge},
      {"a knot span of 1e-100",
       four,
       1,
       {0, 0, 1e-100, 0.5, 1, 1},
       NurbsCurveError::kCurveTooLarge},
      {"a knot span 1e-13 wide at 0.3",
       four,
       1,
       {0, 0, 0.3, 0.3 + 1e-13, 1, 1},
       NurbsCurveError::kKnotSpanTooNarrow},
      {"a knot span 1e-4 wide at 1e9",
       four,
       2,
       {0, 0, 0, 1e9, 1e9 + 1e-4, 1e9 + 1e-4, 1e9 + 1e-4},
       NurbsCurveError::kKnotSpanTooNarrow},
  };
  for (const Row& row : rows) {
    const NurbsCurveResult result = NurbsCurve::Create(row.points, row.degree, row.knots);
    EXPECT_EQ(result.error, row.error) << row.what << ": " << Describe(result.error);
    EXPECT_FALSE(result.curve.has_value()) << row.what;
  }
  EXPECT_EQ(NurbsCurve::CreateOpenUniform(four, 4).error, NurbsCurveError::kTooFewControlPoints);
  EXPECT_EQ(NurbsCurve::CreateOpenUniform(four, 0).error, NurbsCurveError::kDegreeBelowOne);
  EXPECT_EQ(NurbsCurve::CreateOpenUniform(withPoint({{2, 1, 0}, -1.0}), 2).error,
            NurbsCurveError::kNonPositiveWeight);
}

// Weights up to the limit crowd the motion into a small part of a knot span, where a quadrature
// that trusts its own nodes misses it (weights 1e-4 and 1e4 gave 6 for a length of 10). Straight
// polylines along Y, where the arc length to a point is its Y: fresh and after the points moved.
TEST(NurbsCurve, WeightsUpToTheLimitAreMeasuredRight) {
  struct Row {
    const char* what;
    std::vector<ControlPoint> points;
    int degree;
  };
  // In these rows the largest weight is exactly 1e4 times the smallest, the most that is accepted.
  // Y never turns back along a line, so the length is simply the last Y, 10.
  const Row rows[] = {
      {"alternating 1e-2 and 1e2",
       {{{0, 0, 0}, 1e-2}, {{0, 3, 0}, 1e2}, {{0, 7, 0}, 1e-2}, {{0, 10, 0}, 1e2}},
       1},
      {"1e-2, 1e2, 1e-2", {{{0, 0, 0}, 1e-2}, {{0, 5, 0}, 1e2}, {{0, 10, 0}, 1e-2}}, 1},
      {"1, 1e-2, 1e2, 1",
       {{{0, 0, 0}, 1}, {{0, 3, 0}, 1e-2}, {{0, 7, 0}, 1e2}, {{0, 10, 0}, 1}},
       1},
      {"quadratic, 1e4 in the middle", {{{0, 0, 0}, 1}, {{0, 5, 0}, 1e4}, {{0, 10, 0}, 1}}, 2},
  };
  for (const Row& row : rows) {
    const NurbsCurve fresh = Build(NurbsCurve::CreateOpenUniform(row.points, row.degree));
    // Setting the same points again discards the arc length, so the copy goes through the rebuild
    // after a change while the expected answers stay those of the fresh curve.
    NurbsCurve moved = fresh;
    ASSERT_EQ(moved.SetControlPoints(row.points), NurbsCurveError::kNone);
    // The cast gives both list entries the same pointer type; without it the list's element type
    // can't be deduced.
    for (const NurbsCurve* curve : {&fresh, static_cast<const NurbsCurve*>(&moved)}) {
      const std::string what = std::string(row.what) + (curve == &moved ? ", moved" : ", fresh");
      EXPECT_NEAR(curve->GetLength(), 10.0, 1e-12 * 10) << what;
      for (int i = 1; i < 100; ++i) {
        // At i percent of a length of 10 the point has travelled 0.1 * i, which is its Y.
        EXPECT_NEAR(curve->EvaluatePositionFromPercentage(i).position.y, 0.1 * i, 1e-9 * 10)
            << what << ", percentage " << i;
      }
    }
  }
}

TEST(NurbsCurve, EvaluatesCubicBezierAndItsDerivatives) {
  // Non-rational cubic Bezier: C = sum of Bernstein terms, with closed-form derivatives.
  const Point3 p[4] = {{0, 0, 0}, {1, 3, 0}, {4, 3, 2}, {5, -1, 1}};
  const NurbsCurve curve =
      Build(NurbsCurve::Create({{p[0]}, {p[1]}, {p[2]}, {p[3]}}, 3, {0, 0, 0, 0, 1, 1, 1, 1}));
  // Both ends and uneven places between them. At u = 0.5 the position is (p0 + 3 p1 + 3 p2 + p3) /
  // 8 = (2.5, 2.125, 0.875).
  for (const double u : {0.0, 0.1, 0.37, 0.5, 0.9, 1.0}) {
    const double v = 1 - u;
    const Point3 position =
        (v * v * v) * p[0] + (3 * u * v * v) * p[1] + (3 * u * u * v) * p[2] + (u * u * u) * p[3];
    const Point3 first =
        3.0 * ((v * v) * (p[1] - p[0]) + (2 * u * v) * (p[2] - p[1]) + (u * u) * (p[3] - p[2]));
    const Point3 second = 6.0 * (v * (p[2] - 2.0 * p[1] + p[0]) + u * (p[3] - 2.0 * p[2] + p[1]));
    const CurveDerivatives d = curve.Evaluate(u);
    // The bounds loosen tenfold per derivative, since each one multiplies differences of control
    // points by a further factor and their rounding with them.
    EXPECT_LT(Distance(d.position, position), 1e-14) << "u " << u;
    EXPECT_LT(Distance(d.firstDerivative, first), 1e-13) << "u " << u;
    EXPECT_LT(Distance(d.secondDerivative, second), 1e-12) << "u " << u;
  }
}

TEST(NurbsCurve, RationalDerivativesMatchFiniteDifferences) {
  const NurbsCurve curve = WavyCubic();
  // Central differences err by about h squared, and rounding in the positions adds about 1e-16 / h
  // = 1e-11, so both stay far below the 1e-6 allowed.
  const double h = 1e-5;
  // At least one parameter in each of the four knot spans, and none within h of a knot, where a
  // difference would mix two polynomial pieces.
  for (const double u : {0.05, 0.3, 0.52, 1.2, 1.9}) {
    const CurveDerivatives d = curve.Evaluate(u);
    const CurveDerivatives before = curve.Evaluate(u - h);
    const CurveDerivatives after = curve.Evaluate(u + h);
    const Point3 first = (0.5 / h) * (after.position - before.position);
    // Differences the first derivatives instead of taking a second difference of positions, which
    // would divide the rounding by h squared, 1e-10, and use up the tolerance.
    const Point3 second = (0.5 / h) * (after.firstDerivative - before.firstDerivative);
    EXPECT_LT(Distance(d.firstDerivative, first), 1e-6 * Length(d.firstDerivative)) << "u " << u;
    EXPECT_LT(Distance(d.secondDerivative, second), 1e-6 * Length(d.secondDerivative)) << "u " << u;
  }
}

TEST(NurbsCurve, EndsAreTheEndControlPointsExactly) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const NurbsCurve& curve : {QuarterCircle(3.7), FullCircle(0.3), WavyCubic()}) {
    const Point3 first = curve.ControlPoints().front().position;
    const Point3 last = curve.ControlPoints().back().position;
    struct Row {
      double percentage;
      Point3 expected;
    };
    // Out of range and not-a-number percentages clamp to the nearer end or to the start.
    const Row rows[] = {{0.0, first},  {-0.0, first}, {-5.0, first}, {-inf, first}, {nan, first},
                        {100.0, last}, {100.5, last}, {1e300, last}, {inf, last}};
    for (const Row& row : rows) {
      // Exact equality on purpose: an end point found through the arc-length inversion could be
      // off in its last bits.
      EXPECT_EQ(curve.EvaluatePositionFromPercentage(row.percentage).position, row.expected)
          << "percentage " << row.percentage;
    }
    // Evaluation by parameter clamps in the same way: not-a-number and values below the range give
    // the start, values above it the end.
    EXPECT_EQ(curve.Evaluate(nan).position, first);
    EXPECT_EQ(curve.Evaluate(-1.0).position, first);
    EXPECT_EQ(curve.Evaluate(curve.EndParameter() + 1.0).position, last);
  }
}

TEST(NurbsCurve, QuarterCircleLengthAndPointsByPercentage) {
  const double r = 2.5;
  const NurbsCurve curve = QuarterCircle(r);
  const double length = kPi * r / 2;
  EXPECT_NEAR(curve.GetLength(), length, 1e-12 * length);
  // Half the arc is 45 degrees, so x and y are both 2.5 * 0.7071 = 1.768.
  const CurveFrame half = curve.EvaluatePositionFromPercentage(50.0);
  EXPECT_NEAR(half.position.x, r * kRootHalf, 1e-9 * length);
  EXPECT_NEAR(half.position.y, r * kRootHalf, 1e-9 * length);
  // Exact, because the control points have z = 0 and weighted sums of zeros stay zero.
  EXPECT_EQ(half.position.z, 0.0);
  // On a circle the angle grows evenly with arc length, so every percentage has a known point,
  // and the frame is known too: tangent along the motion, normal towards the centre.
  for (int i = 0; i <= 400; ++i) {
    const double percentage = i * 0.25;
    // 50 percent gives pi / 4 and 100 percent gives pi / 2, the whole quarter.
    const double angle = percentage / 100 * kPi / 2;
    const CurveFrame frame = curve.EvaluatePositionFromPercentage(percentage);
    EXPECT_LT(Distance(frame.position, {r * std::cos(angle), r * std::sin(angle), 0}),
              1e-9 * length)
        << "percentage " << percentage;
    EXPECT_LT(Distance(frame.tangent, {-std::sin(angle), std::cos(angle), 0}), 1e-9)
        << "percentage " << percentage;
    EXPECT_LT(Distance(frame.normal, {-std::cos(angle), -std::sin(angle), 0}), 1e-9)
        << "percentage " << percentage;
    // The binormal is tangent cross normal: at angle 0, (0, 1, 0) x (-1, 0, 0) = (0, 0, 1). A
    // swapped product would point down instead.
    EXPECT_LT(Distance(frame.binormal, {0, 0, 1}), 1e-9) << "percentage " << percentage;
  }
}

TEST(NurbsCurve, FullCircleAcrossKnotsWhereTheSpeedJumps) {
  const double r = 4.0;
  const NurbsCurve curve = FullCircle(r);
  const double length = 2 * kPi * r;
  EXPECT_NEAR(curve.GetLength(), length, 1e-12 * length);
  for (int i = 0; i <= 1000; ++i) {
    const double percentage = i * 0.1;
    // The angle runs over the whole turn, so steps land on or beside the quarter joints at 25, 50
    // and 75 percent, where the lookup passes from one knot span to the next.
    const double angle = percentage / 100 * 2 * kPi;
    EXPECT_LT(Distance(curve.EvaluatePositionFromPercentage(percentage).position,
                       {r * std::cos(angle), r * std::sin(angle), 0}),
              1e-9 * length)
        << "percentage " << percentage;
  }
}

TEST(NurbsCurve, HighDegreeStraightLineIsEvenlyParameterised) {
  // Evenly spaced collinear control points give C(u) = start + u (end - start) at any degree; the
  // degrees span the stack and the allocated scratch of the evaluation.
  for (const int degree : {1, 2, 3, 7, 8, 12}) {
    // degree + 1 points make a single Bezier piece with no interior knots.
    std::vector<ControlPoint> points;
    for (int i = 0; i <= degree; ++i) {
      const double f = static_cast<double>(i) / degree;
      // The line runs from (1, 2, 0) along (3, -4, 12), whose length is sqrt(9 + 16 + 144) = 13.
      points.push_back({{1 + 3 * f, 2 - 4 * f, 12 * f}});
    }
    const NurbsCurve curve = Build(NurbsCurve::CreateOpenUniform(points, degree));
    EXPECT_NEAR(curve.GetLength(), 13.0, 1e-12 * 13) << "degree " << degree;
    for (const double percentage : {3.0, 25.0, 50.0, 77.7}) {
      // With constant speed the percentage is the parameter times 100: 50 percent gives (2.5, 0,
      // 6).
      const double f = percentage / 100;
      const CurveFrame frame = curve.EvaluatePositionFromPercentage(percentage);
      EXPECT_LT(Distance(frame.position, {1 + 3 * f, 2 - 4 * f, 12 * f}), 1e-9 * 13)
          << "degree " << degree << ", percentage " << percentage;
      EXPECT_LT(Distance(frame.tangent, {3.0 / 13, -4.0 / 13, 12.0 / 13}), 1e-12)
          << "degree " << degree;
      EXPECT_EQ(frame.normal, (Point3{})) << "a straight line does not bend";
    }
  }
}

TEST(NurbsCurve, PolylineLengthAndKinks) {
  // The legs are 3, 4 and 1 long but span equal thirds of the parameter, so percentage and
  // parameter differ clearly.
  const NurbsCurve curve =
      Build(NurbsCurve::CreateOpenUniform({{{0, 0, 0}}, {{3, 0, 0}}, {{3, 4, 0}}, {{3, 4, 1}}}, 1));
  EXPECT_NEAR(curve.GetLength(), 8.0, 1e-12 * 8);
  // 3 of 8 units along lies at the first corner; halfway is 1 unit up the second leg.
  EXPECT_LT(Distance(curve.EvaluatePositionFromPercentage(37.5).position, {3, 0, 0}), 1e-9 * 8);
  EXPECT_LT(Distance(curve.EvaluatePositionFromPercentage(50).position, {3, 1, 0}), 1e-9 * 8);
  // 93.75 percent of 8 is 7.5, half a unit up the last leg.
  EXPECT_LT(Distance(curve.EvaluatePositionFromPercentage(93.75).position, {3, 4, 0.5}), 1e-9 * 8);
  // Knots at 1/3 and 2/3: 70 % of the first leg, the second, 70 % of the third.
  EXPECT_NEAR(ArcLengthBetween(curve, 0.1, 0.9), 2.1 + 4 + 0.7, 1e-12);
  EXPECT_NEAR(ArcLengthBetween(curve, -1.0, 2.0), 8.0, 1e-12) << "clamped to the curve's range";
  EXPECT_EQ(ArcLengthBetween(curve, 0.5, 0.5), 0.0);
  // A reversed range counts as empty and gives 0, not a negative length.
  EXPECT_EQ(ArcLengthBetween(curve, 0.6, 0.4), 0.0);
}

// Checks a curve's evaluation by percentage against the brute-force inverse: the arc length up to
// the point found is the percentage of the length, to `bound` of the length, and grows with it.
void ExpectAccurateAndMonotonic(const NurbsCurve& curve, const char* name, double bound = 1e-9,
                                int referencePieces = 2048) {
  const ReferenceArcLength reference(curve, referencePieces);
  const double length = reference.Total();
  EXPECT_NEAR(curve.GetLength(), length, 1e-12 * length) << name;
  double previous = -1.0;
  std::vector<double> percentages = {1e-12, 1e-7, 99.9999999, 100 - 1e-12};
  for (int i = 1; i < 2000; ++i) {
    percentages.push_back(i * 0.05);
  }
  std::sort(percentages.begin(), percentages.end());
  double worst = 0.0;
  for (const double percentage : percentages) {
    const double u = curve.ParameterFromPercentage(percentage);
    const double s = reference.At(u);
    worst = std::max(worst, std::abs(s - percentage / 100 * length) / length);
    EXPECT_GT(u, previous) << name << ", percentage " << percentage;
    previous = u;
    // The point is the curve's point at that parameter.
    EXPECT_EQ(curve.EvaluatePositionFromPercentage(percentage).position,
              curve.Evaluate(u).position);
  }
  EXPECT_LT(worst, bound) << name;
  // The reference inverse agrees from its side as well.
  for (const double percentage : {10.0, 33.3, 61.0, 99.0}) {
    const double expected = reference.ParameterAt(percentage / 100 * length);
    EXPECT_LT(Distance(curve.EvaluatePositionFromPercentage(percentage).position,
                       curve.Evaluate(expected).position),
              1e-9 * length)
        << name << ", percentage " << percentage;
  }
}

TEST(NurbsCurve, PercentageMatchesReferenceInversion) {
  ExpectAccurateAndMonotonic(WavyCubic(), "wavy cubic");
  std::vector<ControlPoint> helix;
  for (int i = 0; i < 20; ++i) {
    // Control point 19 reaches 4 pi, so the points make two turns while rising 0.3 each, to 5.7.
    const double angle = i * 4 * kPi / 19;
    helix.push_back({{std::cos(angle), std::sin(angle), 0.3 * i}});
  }
  ExpectAccurateAndMonotonic(Build(NurbsCurve::CreateOpenUniform(helix, 3)), "helix");
  ExpectAccurateAndMonotonic(Build(NurbsCurve::CreateOpenUniform(helix, 5)), "quintic helix");
}

// Once a curve's points have moved its arc length is rebuilt by the quicker polynomials, built to
// 1e-10 of the length: held to that against the reference, a tenth of what places need, for one
// point moved and for all of them.
TEST(NurbsCurve, MovedPointsKeepPercentagesAccurate) {
  std::vector<ControlPoint> helix;
  for (int i = 0; i < 20; ++i) {
    const double angle = i * 4 * kPi / 19;
    helix.push_back({{std::cos(angle), std::sin(angle), 0.3 * i}});
  }
  const NurbsCurve standingStart = Build(NurbsCurve::CreateOpenUniform(
      {{{0, 0, 0}}, {{0, 0, 0}}, {{2, 1, 0}}, {{4, 0, 1}}, {{5, 2, 2}}}, 3));
  // Weights from 0.2 to 20 crowd the motion towards the heavy points.
  const std::vector<ControlPoint> weighted = {
      {{0, 0, 0}, 1.0}, {{1, 0, 0}, 20.0}, {{1, 1, 0}, 0.2},  {{0, 1, 1}, 5.0},
      {{0, 2, 1}, 1.0}, {{2, 2, 0}, 0.5},  {{3, 0, 2}, 10.0}, {{4, 1, 0}, 1.0}};
  struct Row {
    const char* what;
    NurbsCurve curve;
    int moved;  // -1: every point but the first
  };
  const Row rows[] = {
      {"wavy cubic, one point", WavyCubic(), 3},
      {"wavy cubic, every point", WavyCubic(), -1},
      {"helix, one point", Build(NurbsCurve::CreateOpenUniform(helix, 3)), 10},
      {"helix, every point", Build(NurbsCurve::CreateOpenUniform(helix, 3)), -1},
      {"full circle, every point", FullCircle(2.0), -1},
      {"standing start, every point", standingStart, -1},
      {"quintic helix, every point", Build(NurbsCurve::CreateOpenUniform(helix, 5)), -1},
      {"uneven weights, every point", Build(NurbsCurve::CreateOpenUniform(weighted, 3)), -1},
  };
  for (const Row& row : rows) {
    // SetControlPoints changes the curve, so the work is done on a copy of the constant row.
    NurbsCurve curve = row.curve;
    // Called for its effect: the arc length is measured for the old points first, so that anything
    // kept from it after the change would disagree with the reference.
    curve.GetLength();
    std::vector<ControlPoint> points = curve.ControlPoints();
    // Starts at 1, so the first point stays put. The full circle therefore opens, and the standing
    // start's doubled points come apart.
    for (std::size_t i = 1; i < points.size(); ++i) {
      if (row.moved < 0 || static_cast<int>(i) == row.moved) {
        // A copy of the old position, so that the new z is computed from the old x and not the one
        // just assigned: (2, 1, 0) becomes (2.6, 1.5, 0.2).
        const Point3 p = points[i].position;
        points[i].position = {1.3 * p.x - 0.2 * p.z, p.y + 0.5, p.z + 0.1 * p.x};
      }
    }
    ASSERT_EQ(curve.SetControlPoints(points), NurbsCurveError::kNone) << row.what;
    ExpectAccurateAndMonotonic(curve, row.what, 1e-10);
  }
}

// A cubic through `count` control points that turn by `turn` radians each about a rising axis: a
// tight coil, whose every span bends.
NurbsCurve TightCoil(int count, double turn) {
  std::vector<ControlPoint> points;
  for (int i = 0; i < count; ++i) {
    const double angle = turn * i;
    points.push_back({{3.0 * std::cos(angle), 3.0 * std::sin(angle), 0.3 * i}});
  }
  return Build(NurbsCurve::CreateOpenUniform(points, 3));
}

// Long curves are measured to their end, fresh and once moved: the refined table's work is not
// used up on the first spans. The sharpest coil needs more segments per span than the table
// allows itself.
TEST(NurbsCurve, LongCurvesAreMeasuredToTheirEnd) {
  struct Row {
    int count;
    double turn;
    int referencePieces;  // per span: the sharpest coil nearly stands still in each span
  };
  for (const Row row :
       {Row{500, 2.1, 16}, Row{1000, 2.1, 16}, Row{3000, 2.1, 16}, Row{1000, 3.1, 512}}) {
    const std::string name =
        std::to_string(row.count) + " points, turn " + std::to_string(row.turn);
    const NurbsCurve fresh = TightCoil(row.count, row.turn);
    ExpectAccurateAndMonotonic(fresh, (name + ", fresh").c_str(), 1e-9, row.referencePieces);
    NurbsCurve moved = TightCoil(row.count, row.turn);
    ASSERT_EQ(moved.SetControlPoints(moved.ControlPoints()), NurbsCurveError::kNone);
    ExpectAccurateAndMonotonic(moved, (name + ", moved").c_str(), 1e-9, row.referencePieces);
  }
}

// Narrow knot spans: those that hold enough parameters are measured to 1e-9 of the length against
// the reference, a polyline whose long middle segment is one such span; narrower ones are refused,
// naming the span.
TEST(NurbsCurve, NarrowKnotSpansAreMeasuredOrRefused) {
  const std::vector<ControlPoint> points = {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 5, 0}}, {{2, 5, 1}}};
  const double step = std::nextafter(0.3, 1.0) - 0.3;
  for (const double steps : {1.01 * kMinKnotSpanSteps, 64 * kMinKnotSpanSteps}) {
    const double width = steps * step;
    const NurbsCurve curve = Build(NurbsCurve::Create(points, 1, {0, 0, 0.3, 0.3 + width, 1, 1}));
    ExpectAccurateAndMonotonic(curve, ("span " + std::to_string(width) + " wide").c_str());
  }
  const std::vector<double> narrow = {0, 0, 0.3, 0.3 + 0.99 * kMinKnotSpanSteps * step, 1, 1};
  const NurbsCurveResult refused = NurbsCurve::Create(points, 1, narrow);
  ASSERT_EQ(refused.error, NurbsCurveError::kKnotSpanTooNarrow);
  const std::string message = Describe(refused.error, narrow, 1);
  EXPECT_EQ(message.rfind("knot span 2, from 0.29999999999999999 to 0.30000005", 0), 0) << message;
  EXPECT_NE(message.find("2^30"), std::string::npos) << message;
}

TEST(NurbsCurve, StandingStillAtTheStartHasNoTangentButAccuratePercentages) {
  // The doubled first control point makes the speed vanish at the start.
  const NurbsCurve curve = Build(NurbsCurve::CreateOpenUniform(
      {{{0, 0, 0}}, {{0, 0, 0}}, {{2, 1, 0}}, {{4, 0, 1}}, {{5, 2, 2}}}, 3));
  // The derivative at a clamped start is a multiple of the step between the first two control
  // points, here zero. The tangent must then be the zero vector and not a division by zero.
  EXPECT_EQ(curve.FirstDerivative(0.0), (Point3{}));
  EXPECT_EQ(curve.EvaluatePositionFromPercentage(0.0).tangent, (Point3{}));
  // Just off the start the speed is tiny but not zero, so the direction must already be normalised
  // to length 1.
  EXPECT_NEAR(Length(curve.EvaluatePositionFromPercentage(1e-6).tangent), 1.0, 1e-12);
  ExpectAccurateAndMonotonic(curve, "standing start");
}

TEST(NurbsCurve, CurveOfLengthZero) {
  const Point3 p{1, 2, 3};
  // The weight of 2 checks that uneven weights cancel when the points coincide; rounding in that
  // division is why the position has a tolerance while the length is exactly 0.
  const NurbsCurve curve = Build(NurbsCurve::CreateOpenUniform({{p}, {p, 2.0}, {p}, {p}}, 2));
  EXPECT_EQ(curve.GetLength(), 0.0);
  for (const double percentage : {0.0, 50.0, 100.0}) {
    const CurveFrame frame = curve.EvaluatePositionFromPercentage(percentage);
    EXPECT_LT(Distance(frame.position, p), 1e-15);
    EXPECT_EQ(frame.tangent, (Point3{}));
  }
}

TEST(NurbsCurve, RevisionChangesWithTheGeometry) {
  NurbsCurve curve = QuarterCircle(1.0);
  const NurbsCurve copy = curve;
  EXPECT_EQ(copy.Revision(), curve.Revision());
  // Two curves built separately from equal input still differ, so equal revisions point to a
  // shared build and not merely to equal values.
  EXPECT_NE(QuarterCircle(1.0).Revision(), curve.Revision());
  const std::uint64_t built = curve.Revision();
  ASSERT_EQ(curve.SetControlPoints(curve.ControlPoints()), NurbsCurveError::kNone);
  // The same points again still discard the table, so the revision moves on.
  EXPECT_NE(curve.Revision(), built);
  EXPECT_EQ(copy.Revision(), built);
}

TEST(NurbsCurve, NewControlPointsRebuildTheArcLength) {
  NurbsCurve curve = QuarterCircle(1.0);
  const NurbsCurve copy = curve;
  ASSERT_NEAR(curve.GetLength(), kPi / 2, 1e-12);
  std::vector<ControlPoint> doubled = curve.ControlPoints();
  for (ControlPoint& point : doubled) {
    // Scales the positions and leaves the weights alone, which gives a quarter circle of radius 2
    // and length pi.
    point.position = 2.0 * point.position;
  }
  ASSERT_EQ(curve.SetControlPoints(doubled), NurbsCurveError::kNone);
  EXPECT_NEAR(curve.GetLength(), kPi, 1e-12);
  EXPECT_LT(Distance(curve.EvaluatePositionFromPercentage(50).position,
                     {2 * kRootHalf, 2 * kRootHalf, 0}),
            1e-9);
  // The copy made before keeps its own geometry and table.
  EXPECT_NEAR(copy.GetLength(), kPi / 2, 1e-12);
  // A refused change leaves the curve as it was.
  std::vector<ControlPoint> bad = doubled;
  bad[1].weight = 0.0;
  EXPECT_EQ(curve.SetControlPoints(bad), NurbsCurveError::kNonPositiveWeight);
  // Two points where the curve has three: the knots stay as they are, so the count must too.
  EXPECT_EQ(curve.SetControlPoints({{{0, 0, 0}}, {{1, 0, 0}}}),
            NurbsCurveError::kControlPointCountChanged);
  // Still the doubled curve's length and original weight, so neither refusal left part of its
  // points behind.
  EXPECT_NEAR(curve.GetLength(), kPi, 1e-12);
  EXPECT_EQ(curve.ControlPoints()[1].weight, kRootHalf);
}

TEST(NurbsCurve, ConcurrentFirstUseBuildsOneConsistentTable) {
  const NurbsCurve reference = WavyCubic();
  std::vector<Point3> expected;
  for (int i = 0; i <= 100; ++i) {
    expected.push_back(reference.EvaluatePositionFromPercentage(i).position);
  }
  // Must not be evaluated before the threads start: their first calls then compete to build the
  // arc length of the same object.
  const NurbsCurve fresh = WavyCubic();
  // One counter per thread, so no two threads write the same element; the expectations run on the
  // main thread after the joins.
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it. The rest is held by reference
    // and stays alive until the threads are joined.
    threads.emplace_back([&, t] {
      for (int i = 0; i <= 100; ++i) {
        // Exact comparison: whichever thread builds the table, its answers must match those of a
        // curve used by one thread alone, bit for bit.
        mismatches[t] += !(fresh.EvaluatePositionFromPercentage(i).position == expected[i]);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(mismatches[t], 0) << "thread " << t;
  }
}

}  // namespace
}  // namespace host
