/*
 * Builds clamped rational B-spline curves and evaluates points, derivatives and moving frames on
 * them. Create and SetControlPoints pass their input through Validate before storing it, so
 * evaluation can rely on a non-empty parameter range and positive weights. Each accepted set of
 * points is also stored in homogeneous form, together with the thresholds below which motion
 * counts as rounding noise. Parameter queries clamp, find the knot span and divide the homogeneous
 * derivatives; percentage queries first turn arc length into a parameter through a table that is
 * cleared whenever the points change.
 */
#include "host/nurbs_curve.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "host/arc_length.h"
#include "host/nurbs_basis.h"

namespace host {
namespace {

// Degrees up to this evaluate with scratch on the stack; higher ones allocate.
constexpr int kStackDegree = 7;
// Three rows of degree + 1 values (the basis functions and two derivatives), then the basis
// routine's own scratch. For degree 7 the rows take 24 doubles.
constexpr std::size_t kStackScratch = 3 * (kStackDegree + 1) + BasisScratchSize(kStackDegree);

bool IsFinite(const Point3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Returns the first broken rule, and later checks lean on earlier ones: the counts make the knot
// indexing below stay in range, and finiteness comes before the sort check because NaN has no
// order.
NurbsCurveError Validate(const std::vector<ControlPoint>& controlPoints, int degree,
                         const std::vector<double>& knots) {
  if (degree < 1) {
    return NurbsCurveError::kDegreeBelowOne;
  }
  const std::size_t count = controlPoints.size();
  const std::size_t order = static_cast<std::size_t>(degree) + 1;
  if (count < order) {
    return NurbsCurveError::kTooFewControlPoints;
  }
  // A cubic with 5 control points needs 5 + 4 = 9 knots.
  if (knots.size() != count + order) {
    return NurbsCurveError::kWrongKnotCount;
  }
  for (const ControlPoint& point : controlPoints) {
    if (!IsFinite(point.position) || !std::isfinite(point.weight)) {
      return NurbsCurveError::kNonFiniteValue;
    }
  }
  for (const double knot : knots) {
    if (!std::isfinite(knot)) {
      return NurbsCurveError::kNonFiniteValue;
    }
  }
  for (const ControlPoint& point : controlPoints) {
    if (!(point.weight > 0.0)) {
      return NurbsCurveError::kNonPositiveWeight;
    }
  }
  if (!std::is_sorted(knots.begin(), knots.end())) {
    return NurbsCurveError::kDecreasingKnots;
  }
  // Clamped: the first knot exactly degree + 1 times, the last as well. This also makes the
  // parameter range non-empty.
  if (knots[0] != knots[order - 1] || !(knots[order - 1] < knots[order]) ||
      knots[count] != knots[count + order - 1] || !(knots[count - 1] < knots[count])) {
    return NurbsCurveError::kEndsNotClamped;
  }
  // Interior knots have indices order to count - 1, so the run starts at 1 for the first of them.
  // With degree 3 and knots 0 0 0 0 1 1 2 2 2 2, the run reaches 2, which is allowed; four equal
  // interior knots would be refused.
  std::size_t run = 1;
  for (std::size_t i = order + 1; i < count; ++i) {
    run = knots[i] == knots[i - 1] ? run + 1 : 1;
    if (run > static_cast<std::size_t>(degree)) {
      return NurbsCurveError::kInteriorKnotAboveDegree;
    }
  }
  return NurbsCurveError::kNone;
}

}  // namespace

// A value outside the enumerators falls through the switch to "unknown error", so the result is
// never null.
const char* Describe(NurbsCurveError error) {
  switch (error) {
    case NurbsCurveError::kNone:
      return "no error";
    case NurbsCurveError::kDegreeBelowOne:
      return "the degree is below 1";
    case NurbsCurveError::kTooFewControlPoints:
      return "fewer control points than the degree plus one";
    case NurbsCurveError::kWrongKnotCount:
      return "the knot count is not the control point count plus the degree plus one";
    case NurbsCurveError::kDecreasingKnots:
      return "the knots decrease";
    case NurbsCurveError::kEndsNotClamped:
      return "the first and last knots are not each repeated degree plus one times";
    case NurbsCurveError::kInteriorKnotAboveDegree:
      return "an interior knot is repeated more often than the degree";
    case NurbsCurveError::kNonPositiveWeight:
      return "a weight is not positive";
    case NurbsCurveError::kNonFiniteValue:
      return "a coordinate, weight or knot is not finite";
    case NurbsCurveError::kControlPointCountChanged:
      return "the number of control points changed";
  }
  return "unknown error";
}

// Checks nothing itself: Create calls it only after Validate, since the stored thresholds divide
// by the parameter range.
NurbsCurve::NurbsCurve(std::vector<ControlPoint> controlPoints, int degree,
                       std::vector<double> knots)
    : controlPoints_(std::move(controlPoints)), degree_(degree), knots_(std::move(knots)) {
  StoreHomogeneousPoints();
}

NurbsCurveResult NurbsCurve::Create(std::vector<ControlPoint> controlPoints, int degree,
                                    std::vector<double> knots) {
  NurbsCurveResult result;
  result.error = Validate(controlPoints, degree, knots);
  if (result.error == NurbsCurveError::kNone) {
    result.curve = NurbsCurve(std::move(controlPoints), degree, std::move(knots));
  }
  return result;
}

NurbsCurveResult NurbsCurve::CreateOpenUniform(std::vector<ControlPoint> controlPoints,
                                               int degree) {
  // Both checks precede the knot construction, which therefore only sees a degree of at least 1
  // and enough points for it.
  if (degree < 1) {
    return {std::nullopt, NurbsCurveError::kDegreeBelowOne};
  }
  if (controlPoints.size() < static_cast<std::size_t>(degree) + 1) {
    return {std::nullopt, NurbsCurveError::kTooFewControlPoints};
  }
  // Must run before the next line, which moves the points whose count it reads.
  std::vector<double> knots = OpenUniformKnots(static_cast<int>(controlPoints.size()), degree);
  return Create(std::move(controlPoints), degree, std::move(knots));
}

NurbsCurveError NurbsCurve::SetControlPoints(std::vector<ControlPoint> controlPoints) {
  if (controlPoints.size() != controlPoints_.size()) {
    return NurbsCurveError::kControlPointCountChanged;
  }
  // Checked against the existing degree and knots before anything is assigned, so a refused set
  // leaves the curve as it was.
  const NurbsCurveError error = Validate(controlPoints, degree_, knots_);
  if (error != NurbsCurveError::kNone) {
    return error;
  }
  controlPoints_ = std::move(controlPoints);
  StoreHomogeneousPoints();
  // Arc lengths measured on the old points no longer hold.
  arcLength_.Clear();
  return NurbsCurveError::kNone;
}

void NurbsCurve::StoreHomogeneousPoints() {
  homogeneous_.clear();
  homogeneous_.reserve(4 * controlPoints_.size());
  double magnitude = 0.0;
  for (const ControlPoint& point : controlPoints_) {
    const Point3& p = point.position;
    homogeneous_.insert(homogeneous_.end(),
                        {point.weight * p.x, point.weight * p.y, point.weight * p.z, point.weight});
    magnitude = std::max(magnitude, Length(p));
  }
  // Rounding leaves derivatives of about 1e-16 × size × (degree / range)^k where the curve stands
  // still or runs straight; the thresholds sit well above that and far below any real motion.
  const double perParameter = degree_ / (EndParameter() - StartParameter());
  // Magnitude is the largest distance of a control point from the origin, not the curve's extent.
  // With degree 3, range 0 to 1 and magnitude 10, the speed threshold is 3e-11 and the bend
  // threshold 9e-11.
  vanishingSpeed_ = 1e-12 * magnitude * perParameter;
  vanishingBend_ = vanishingSpeed_ * perParameter;
}

double NurbsCurve::ClampParameter(double u) const {
  // Written as a negation so that NaN also lands on the start.
  if (!(u > StartParameter())) {
    return StartParameter();
  }
  return std::min(u, EndParameter());
}

// Writes derivativeCount + 1 points to `out`. The count may be at most 2, as `a` has three rows,
// and `span` must be the knot span that holds `u`.
void NurbsCurve::EvaluateDerivatives(double u, int span, int derivativeCount, Point3* out) const {
  const int width = degree_ + 1;
  std::array<double, kStackScratch> local;
  std::vector<double> allocated;
  double* ders = local.data();
  if (degree_ > kStackDegree) {
    allocated.resize(3 * static_cast<std::size_t>(width) + BasisScratchSize(degree_));
    ders = allocated.data();
  }
  double* scratch = ders + 3 * width;
  BasisFunctionDerivatives(knots_, span, u, degree_, derivativeCount, ders, scratch);

  // Derivatives of the homogeneous curve (weight × position, weight).
  double a[3][4] = {};
  // Only control points span - degree to span influence this span. For degree 3 and span 5 those
  // are points 2 to 5, starting at offset 8.
  const double* points = homogeneous_.data() + 4 * (span - degree_);
  for (int j = 0; j < width; ++j) {
    const double* pw = points + 4 * j;
    for (int k = 0; k <= derivativeCount; ++k) {
      const double n = ders[k * width + j];
      a[k][0] += n * pw[0];
      a[k][1] += n * pw[1];
      a[k][2] += n * pw[2];
      a[k][3] += n * pw[3];
    }
  }
  // Quotient rule: C = A / w, C' = (A' - w' C) / w, C'' = (A'' - 2 w' C' - w'' C) / w.
  const double w = a[0][3];
  // Ascending order matters, because each derivative uses the lower ones already divided and
  // stored in `out`.
  for (int k = 0; k <= derivativeCount; ++k) {
    Point3 numerator{a[k][0], a[k][1], a[k][2]};
    if (k >= 1) {
      numerator = numerator - (k * a[1][3]) * out[k - 1];
    }
    if (k >= 2) {
      numerator = numerator - a[2][3] * out[0];
    }
    out[k] = Point3{numerator.x / w, numerator.y / w, numerator.z / w};
  }
}

CurveDerivatives NurbsCurve::Evaluate(double u) const {
  u = ClampParameter(u);
  return EvaluateOnSpan(u,
                        FindKnotSpan(knots_, degree_, static_cast<int>(controlPoints_.size()), u));
}

// Expects `u` already clamped: the end tests compare exactly, and ClampParameter returns the end
// values themselves. Only the position is replaced there, not the derivatives.
CurveDerivatives NurbsCurve::EvaluateOnSpan(double u, int span) const {
  Point3 out[3];
  EvaluateDerivatives(u, span, 2, out);
  // A clamped curve passes through its end control points; the quotient can miss them by a bit.
  if (u == StartParameter()) {
    out[0] = controlPoints_.front().position;
  } else if (u == EndParameter()) {
    out[0] = controlPoints_.back().position;
  }
  return {out[0], out[1], out[2]};
}

Point3 NurbsCurve::FirstDerivative(double u) const {
  u = ClampParameter(u);
  Point3 out[2];
  EvaluateDerivatives(u, FindKnotSpan(knots_, degree_, static_cast<int>(controlPoints_.size()), u),
                      1, out);
  return out[1];
}

const ArcLengthTable& NurbsCurve::Table() const {
  return arcLength_.Get(*this);
}

double NurbsCurve::GetLength() const {
  return Table().Length();
}

// Zero, negative and NaN percentages give the start and 100 or more the end, without touching the
// table. In between, 25 on a curve of length 8 asks for the parameter at arc length 2.
double NurbsCurve::ParameterFromPercentage(double percentage) const {
  if (!(percentage > 0.0)) {
    return StartParameter();
  }
  if (percentage >= 100.0) {
    return EndParameter();
  }
  const ArcLengthTable& table = Table();
  return table.ParameterAt(percentage / 100.0 * table.Length());
}

CurveFrame NurbsCurve::EvaluatePositionFromPercentage(double percentage) const {
  const CurveDerivatives d = Evaluate(ParameterFromPercentage(percentage));
  CurveFrame frame;
  frame.position = d.position;
  const double speed = Length(d.firstDerivative);
  // The tangent is dC/ds, of unit length; zero where the curve stands still.
  if (!(speed > vanishingSpeed_)) {
    return frame;
  }
  // Example: tangent (1, 0, 0) and second derivative (3, 4, 0) leave a bend of (0, 4, 0), hence
  // normal (0, 1, 0) and binormal (0, 0, 1).
  frame.tangent = (1.0 / speed) * d.firstDerivative;
  // The part of the acceleration across the tangent points towards the centre of curvature.
  const Point3 bend = d.secondDerivative - Dot(d.secondDerivative, frame.tangent) * frame.tangent;
  const double bendLength = Length(bend);
  // On a straight stretch the bend has no usable direction, so the frame keeps its tangent but
  // gets no normal or binormal.
  if (!(bendLength > vanishingBend_)) {
    return frame;
  }
  frame.normal = (1.0 / bendLength) * bend;
  // Needs no scaling, since the tangent and normal are perpendicular unit vectors.
  frame.binormal = Cross(frame.tangent, frame.normal);
  return frame;
}

}  // namespace host
