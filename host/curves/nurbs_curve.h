#pragma once
// A rational B-spline (NURBS) curve of any degree on a clamped knot vector: validation, evaluation
// with derivatives, arc length and evaluation by percentage of arc length.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/curves/arc_length.h"
#include "host/curves/arc_length_cache.h"
#include "host/curves/point3.h"

namespace host {

// A control point and its weight; the curve uses it in homogeneous form (weight × position,
// weight).
struct ControlPoint {
  Point3 position;
  double weight = 1.0;
};

// Why a curve could not be built from the data it was given.
enum class NurbsCurveError {
  kNone,
  kDegreeBelowOne,
  kTooFewControlPoints,  // fewer than degree + 1
  kWrongKnotCount,       // not control points + degree + 1
  kDecreasingKnots,
  kEndsNotClamped,           // first or last knot not repeated exactly degree + 1 times
  kInteriorKnotAboveDegree,  // an interior knot repeated more than degree times (a break)
  kNonPositiveWeight,
  kNonFiniteValue,  // a coordinate, weight or knot that is infinite or not a number
  kControlPointCountChanged,
  kWeightRatioAboveLimit,  // the largest weight over the smallest above kMaxWeightRatio
  kKnotRangeNotFinite,     // the last knot minus the first overflows
  kCurveTooLarge,          // control points or speed beyond kMaxCurveSize
  kKnotSpanTooNarrow,      // a knot span holds fewer than kMinKnotSpanSteps parameters
};

// The largest weight may be at most this many times the smallest. A factor f crowds the motion
// into about 1/f of a knot span, and rounds the curve's points to about f times the rounding of
// its coordinates: beyond 1e4 the arc length cannot be both measured to 1e-9 of itself and in
// bounded time (measured: at 1e6 one table takes 0.2 s).
inline constexpr double kMaxWeightRatio = 1e4;
// The control points must lie within this distance of each other, and a bound of the speed
// |dC/du| on every knot span (degree × weight ratio² × that distance / the span's width) must stay
// below it, so that lengths, speeds and their squares are finite.
inline constexpr double kMaxCurveSize = 1e100;

// A knot span must hold at least this many doubles (steps of the rounding of its larger knot in
// magnitude): a place on it is then rounded to a parameter within 2^-31 of the span's own arc,
// far below the 1e-9 of the curve's length that places need. A narrower span (1e-13 wide at 0.3
// holds about 1800) rounds places by a share of its arc that no table can mend.
inline constexpr double kMinKnotSpanSteps = 1073741824.0;  // 2^30

// A short English description of the error, for log messages.
const char* Describe(NurbsCurveError error);
// As Describe, naming the first knot span too narrow for kKnotSpanTooNarrow (the curve's knots
// and degree as given to Create).
std::string Describe(NurbsCurveError error, const std::vector<double>& knots, int degree);
// The first knot span of positive width that holds fewer than kMinKnotSpanSteps parameters.
std::optional<KnotSpan> FirstTooNarrowKnotSpan(const std::vector<double>& knots, int degree);

// Position and its first and second derivatives with respect to the curve parameter.
struct CurveDerivatives {
  Point3 position;
  Point3 firstDerivative;
  Point3 secondDerivative;
};

// The curve at a place along it. The tangent is the derivative with respect to arc length, a unit
// vector, or zero where the curve stands still; the normal points towards the centre of curvature
// and the binormal is tangent × normal, both zero where the curve does not bend.
struct CurveFrame {
  Point3 position;
  Point3 tangent;
  Point3 normal;
  Point3 binormal;
};

struct NurbsCurveResult;

class NurbsCurve {
 public:
  // Builds a curve from control points, a degree >= 1 and a clamped knot vector of
  // controlPoints.size() + degree + 1 non-decreasing finite knots; weights must be positive and
  // within kMaxWeightRatio of each other, and the curve's size within kMaxCurveSize.
  static NurbsCurveResult Create(std::vector<ControlPoint> controlPoints, int degree,
                                 std::vector<double> knots);
  // As Create, with the clamped knot vector of evenly spaced knots on [0, 1].
  static NurbsCurveResult CreateOpenUniform(std::vector<ControlPoint> controlPoints, int degree);

  // Replaces the control points (the same count; the degree and knots stay), which also discards
  // the arc-length table. From then on the curve rebuilds it as ArcLengthPolynomials, about 20
  // times cheaper than the refined ArcLengthTable that a new curve gets, as points that moved once
  // tend to move on every frame. On an error the curve is left as it was.
  NurbsCurveError SetControlPoints(std::vector<ControlPoint> controlPoints);

  // Changes whenever the geometry may have: new for each curve built and on each
  // SetControlPoints call; a copy keeps the revision of what it copies, whose geometry it has.
  std::uint64_t Revision() const { return revision_; }

  int Degree() const { return degree_; }
  const std::vector<ControlPoint>& ControlPoints() const { return controlPoints_; }
  const std::vector<double>& Knots() const { return knots_; }
  // The parameter range [StartParameter, EndParameter] of the curve.
  double StartParameter() const { return knots_[static_cast<std::size_t>(degree_)]; }
  double EndParameter() const { return knots_[controlPoints_.size()]; }

  // Position and derivatives at parameter u, clamped to the parameter range (u not a number gives
  // the start). At the two ends the position is exactly the first or last control point.
  CurveDerivatives Evaluate(double u) const;
  // The first derivative alone at u (clamped as in Evaluate): what the arc length integrates.
  Point3 FirstDerivative(double u) const;
  // As FirstDerivative, on knot span `span` as for EvaluateOnSpan.
  Point3 FirstDerivativeOnSpan(double u, int span) const;
  // As FirstDerivativeOnSpan, also giving the curve's point at u (which the derivative needs).
  Point3 FirstDerivativeOnSpan(double u, int span, Point3& position) const;
  // As Evaluate, on the polynomial piece of knot span `span` (knots[span] <= u <= knots[span + 1],
  // degree <= span < control point count), which gives the one-sided derivatives at knots.
  CurveDerivatives EvaluateOnSpan(double u, int span) const;
  // The position alone of EvaluateOnSpan(u, span), bit for bit.
  Point3 PositionOnSpan(double u, int span) const;

  // The speed |dC/du| below which the curve counts as standing still (and has no tangent): well
  // above the rounding of the derivative for control points of this size, far below real motion.
  double VanishingSpeed() const { return vanishingSpeed_; }
  // Below this times speed squared the part of the second derivative across the tangent is
  // rounding: the curve does not bend (no normal).
  double VanishingBend() const { return vanishingBend_; }
  // A bound of the rounding of a point of the curve: the quotient of the homogeneous sums loses
  // up to about the weights' ratio times the rounding of the largest coordinate.
  double PositionRounding() const { return positionRounding_; }

  // The curve's arc length in scene units, accurate to about 1e-12 of itself (1e-11 once its
  // points have moved, or when it needs more than the refined table's bound of segments).
  double GetLength() const;
  // The parameter at `percentage` (0 to 100) of the arc length, within about 1e-12 of the length
  // (1e-11 once the points have moved, or beyond the refined table's bound).
  // Percentages beyond 0..100 are clamped; not a number gives the start. 0 and 100 give the
  // exact ends of the parameter range.
  double ParameterFromPercentage(double percentage) const;
  // Position, unit tangent, normal and binormal at `percentage` (0 to 100, clamped as in
  // ParameterFromPercentage) of the arc length. 0 and 100 give exactly the end control points.
  // The frame is XSI::MATH::detail::FrenetFrame of the derivatives at that place.
  CurveFrame EvaluatePositionFromPercentage(double percentage) const;
  // Position and derivatives at `percentage` (clamped as in ParameterFromPercentage), from which
  // EvaluatePositionFromPercentage makes its frame.
  CurveDerivatives DerivativesFromPercentage(double percentage) const;
  // The parameter and knot span at `percentage` (clamped as in ParameterFromPercentage), for
  // EvaluateOnSpan or PositionOnSpan.
  ArcLengthTable::Place PlaceFromPercentage(double percentage) const;

 private:
  NurbsCurve(std::vector<ControlPoint> controlPoints, int degree, std::vector<double> knots);
  // Fills the homogeneous points, the power form and the vanishing thresholds from the geometry.
  void PrepareEvaluation();
  double ClampParameter(double u) const;
  void StorePowerForm();
  // a[k] = k-th derivative of the homogeneous curve at u on knot span `span`, k <= derivativeCount,
  // by the basis functions; scratch holds (derivativeCount + 1) × (degree + 1) +
  // BasisScratchSize(degree) doubles.
  void HomogeneousDerivativesByBasis(double u, int span, int derivativeCount, double (*a)[4],
                                     double* scratch) const;
  // out[k] = k-th derivative of the curve at u on knot span `span`, k <= Count (0 to 2).
  template <int Count>
  void EvaluateDerivativesUpTo(double u, int span, Point3* out) const;
  const ArcLengthInverse& Table() const;

  std::uint64_t revision_ = 0;
  std::vector<ControlPoint> controlPoints_;
  int degree_ = 1;
  std::vector<double> knots_;
  // (weight × x, weight × y, weight × z, weight) per control point, the form the basis sums use.
  std::vector<double> homogeneous_;
  // Per knot span (indexed as FindKnotSpan numbers them), the homogeneous curve's Taylor
  // coefficients at the span's first knot, 4 × (degree + 1) doubles; empty for high degrees.
  std::vector<double> powerForm_;
  double vanishingSpeed_ = 0.0;
  // Below this the part of the second derivative across the tangent is rounding: no bend.
  double vanishingBend_ = 0.0;
  double positionRounding_ = 0.0;
  ArcLengthCache arcLength_;
};

// A curve, or the reason there is none.
struct NurbsCurveResult {
  std::optional<NurbsCurve> curve;
  NurbsCurveError error = NurbsCurveError::kNone;
};

}  // namespace host
