#include "host/curves/nurbs_curve.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include "host/curves/arc_length.h"
#include "host/curves/nurbs_basis.h"
#include "sdk/math/frenet_frame.h"

namespace host {
namespace {

// A revision no curve has had before in this process.
std::uint64_t NextRevision() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

// Up to this degree each knot span keeps its polynomial in power form (Taylor coefficients from
// the basis function derivatives), which evaluates without divisions or a knot search. Its
// rounding grows with the degree, so higher degrees evaluate the basis functions at each call.
constexpr int kPowerFormDegree = 7;
constexpr std::size_t kStackScratch =
    (kPowerFormDegree + 1) * (kPowerFormDegree + 1) + BasisScratchSize(kPowerFormDegree);

// Horner's scheme for the value and the first `Count` (0 to 2) derivatives at once of a
// polynomial of `Degree` in power form, the four homogeneous components side by side: a[k][c] is
// the k-th derivative of component c at x, k <= Count. Each derivative's sums are the same
// whatever Count is: a lower Count only leaves the higher ones out. A fixed degree lets the
// compiler unroll it.
template <int Degree, int Count>
[[gnu::always_inline]] inline void PowerFormDerivatives(const double* coefficients, double x,
                                                        double (*a)[4]) {
  static_assert(Count >= 0 && Count <= 2, "up to the second derivative");
  // Locals, not `a`, so that the compiler need not fear that the stores change the coefficients.
  double value[4];
  double first[4] = {};
  double second[4] = {};
  for (int c = 0; c < 4; ++c) {
    value[c] = coefficients[4 * Degree + c];
  }
  for (int k = Degree - 1; k >= 0; --k) {
    for (int c = 0; c < 4; ++c) {
      if constexpr (Count >= 2) {
        second[c] = second[c] * x + first[c];
      }
      if constexpr (Count >= 1) {
        first[c] = first[c] * x + value[c];
      }
      value[c] = value[c] * x + coefficients[4 * k + c];
    }
  }
  for (int c = 0; c < 4; ++c) {
    a[0][c] = value[c];
    if constexpr (Count >= 1) {
      a[1][c] = first[c];
    }
    if constexpr (Count >= 2) {
      a[2][c] = 2.0 * second[c];
    }
  }
}

using PowerFormEvaluation = void (*)(const double*, double, double (*)[4]);
template <int Count>
constexpr PowerFormEvaluation kPowerFormDerivatives[kPowerFormDegree + 1] = {
    nullptr,
    PowerFormDerivatives<1, Count>,
    PowerFormDerivatives<2, Count>,
    PowerFormDerivatives<3, Count>,
    PowerFormDerivatives<4, Count>,
    PowerFormDerivatives<5, Count>,
    PowerFormDerivatives<6, Count>,
    PowerFormDerivatives<7, Count>};

bool IsFinite(const Point3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The limits that keep the arc length measurable: the weights' ratio, the knot range, and the
// size of the control polygon and of the speed. Preconditions: the rest of Validate holds.
NurbsCurveError ValidateMagnitudes(const std::vector<ControlPoint>& controlPoints, int degree,
                                   const std::vector<double>& knots) {
  double smallestWeight = controlPoints.front().weight;
  double largestWeight = smallestWeight;
  Point3 low = controlPoints.front().position;
  Point3 high = low;
  for (const ControlPoint& point : controlPoints) {
    smallestWeight = std::min(smallestWeight, point.weight);
    largestWeight = std::max(largestWeight, point.weight);
    const Point3& p = point.position;
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
  }
  const double weightRatio = largestWeight / smallestWeight;
  if (!(weightRatio <= kMaxWeightRatio)) {
    return NurbsCurveError::kWeightRatioAboveLimit;
  }
  if (!std::isfinite(knots.back() - knots.front())) {
    return NurbsCurveError::kKnotRangeNotFinite;
  }
  // The bounding box's largest side bounds every distance between control points to within √3;
  // a side that overflows is refused.
  const double side = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
  if (!(side <= kMaxCurveSize)) {
    return NurbsCurveError::kCurveTooLarge;
  }
  double narrowestSpan = knots.back() - knots.front();
  for (std::size_t i = static_cast<std::size_t>(degree); i + 1 < knots.size(); ++i) {
    const double width = knots[i + 1] - knots[i];
    if (width > 0.0) {
      narrowestSpan = std::min(narrowestSpan, width);
    }
  }
  const double speedBound = degree * (weightRatio * weightRatio) * (2.0 * side / narrowestSpan);
  if (!(speedBound <= kMaxCurveSize)) {
    return NurbsCurveError::kCurveTooLarge;
  }
  if (FirstTooNarrowKnotSpan(knots, degree)) {
    return NurbsCurveError::kKnotSpanTooNarrow;
  }
  return NurbsCurveError::kNone;
}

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
  std::size_t run = 1;
  for (std::size_t i = order + 1; i < count; ++i) {
    run = knots[i] == knots[i - 1] ? run + 1 : 1;
    if (run > static_cast<std::size_t>(degree)) {
      return NurbsCurveError::kInteriorKnotAboveDegree;
    }
  }
  return ValidateMagnitudes(controlPoints, degree, knots);
}

}  // namespace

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
    case NurbsCurveError::kWeightRatioAboveLimit:
      return "the largest weight is more than 1e4 times the smallest, too uneven for the arc "
             "length to be measured";
    case NurbsCurveError::kKnotRangeNotFinite:
      return "the knots span a range that overflows (the last knot minus the first is not finite)";
    case NurbsCurveError::kCurveTooLarge:
      return "the curve is too large to measure: its control points lie more than 1e100 apart, "
             "or its speed along a knot span could exceed 1e100";
    case NurbsCurveError::kKnotSpanTooNarrow:
      return "a knot span is too narrow for its knot values: it must hold at least 2^30 "
             "parameters (be about 1e9 times the rounding of its knots wide) for places on it "
             "to be measured to 1e-9 of the length";
  }
  return "unknown error";
}

std::optional<KnotSpan> FirstTooNarrowKnotSpan(const std::vector<double>& knots, int degree) {
  for (std::size_t i = static_cast<std::size_t>(std::max(degree, 0)); i + 1 < knots.size(); ++i) {
    const double start = knots[i];
    const double end = knots[i + 1];
    const double larger = std::max(std::fabs(start), std::fabs(end));
    const double step = std::nextafter(larger, std::numeric_limits<double>::infinity()) - larger;
    if (start < end && end - start < kMinKnotSpanSteps * step) {
      return KnotSpan{static_cast<int>(i), start, end};
    }
  }
  return std::nullopt;
}

std::string Describe(NurbsCurveError error, const std::vector<double>& knots, int degree) {
  const std::optional<KnotSpan> span = error == NurbsCurveError::kKnotSpanTooNarrow
                                           ? FirstTooNarrowKnotSpan(knots, degree)
                                           : std::nullopt;
  if (!span) {
    return Describe(error);
  }
  char text[128];
  std::snprintf(text, sizeof text, "knot span %d, from %.17g to %.17g (%.3g wide): ", span->index,
                span->start, span->end, span->end - span->start);
  return text + std::string(Describe(error));
}

NurbsCurve::NurbsCurve(std::vector<ControlPoint> controlPoints, int degree,
                       std::vector<double> knots)
    : revision_(NextRevision()),
      controlPoints_(std::move(controlPoints)),
      degree_(degree),
      knots_(std::move(knots)) {
  PrepareEvaluation();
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
  if (degree < 1) {
    return {std::nullopt, NurbsCurveError::kDegreeBelowOne};
  }
  if (controlPoints.size() < static_cast<std::size_t>(degree) + 1) {
    return {std::nullopt, NurbsCurveError::kTooFewControlPoints};
  }
  std::vector<double> knots = OpenUniformKnots(static_cast<int>(controlPoints.size()), degree);
  return Create(std::move(controlPoints), degree, std::move(knots));
}

NurbsCurveError NurbsCurve::SetControlPoints(std::vector<ControlPoint> controlPoints) {
  // Every call counts as a change, even one that is refused and leaves the curve as it was.
  revision_ = NextRevision();
  if (controlPoints.size() != controlPoints_.size()) {
    return NurbsCurveError::kControlPointCountChanged;
  }
  const NurbsCurveError error = Validate(controlPoints, degree_, knots_);
  if (error != NurbsCurveError::kNone) {
    return error;
  }
  controlPoints_ = std::move(controlPoints);
  PrepareEvaluation();
  arcLength_.Clear();
  return NurbsCurveError::kNone;
}

void NurbsCurve::PrepareEvaluation() {
  homogeneous_.clear();
  homogeneous_.reserve(4 * controlPoints_.size());
  double magnitude = 0.0;
  double smallestWeight = controlPoints_.front().weight;
  double largestWeight = smallestWeight;
  for (const ControlPoint& point : controlPoints_) {
    const Point3& p = point.position;
    homogeneous_.insert(homogeneous_.end(),
                        {point.weight * p.x, point.weight * p.y, point.weight * p.z, point.weight});
    magnitude = std::max(magnitude, Length(p));
    smallestWeight = std::min(smallestWeight, point.weight);
    largestWeight = std::max(largestWeight, point.weight);
  }
  positionRounding_ =
      16.0 * std::numeric_limits<double>::epsilon() * magnitude * (largestWeight / smallestWeight);
  // Rounding leaves derivatives of about 1e-16 × size × (degree / range)^k where the curve stands
  // still or runs straight; the thresholds sit well above that and far below any real motion.
  const double perParameter = degree_ / (EndParameter() - StartParameter());
  vanishingSpeed_ = 1e-12 * magnitude * perParameter;
  vanishingBend_ = vanishingSpeed_ * perParameter;
  StorePowerForm();
}

double NurbsCurve::ClampParameter(double u) const {
  if (!(u > StartParameter())) {
    return StartParameter();
  }
  return std::min(u, EndParameter());
}

void NurbsCurve::StorePowerForm() {
  powerForm_.clear();
  if (degree_ > kPowerFormDegree) {
    return;
  }
  const int width = degree_ + 1;
  const int count = static_cast<int>(controlPoints_.size());
  powerForm_.assign(static_cast<std::size_t>(4 * width * count), 0.0);
  std::array<double, kStackScratch> scratch;
  for (int span = degree_; span < count; ++span) {
    const double origin = knots_[static_cast<std::size_t>(span)];
    if (!(origin < knots_[static_cast<std::size_t>(span) + 1])) {
      continue;
    }
    // Taylor coefficients at the span's first knot: a_k = A^(k)(origin) / k!.
    double a[kPowerFormDegree + 1][4] = {};
    HomogeneousDerivativesByBasis(origin, span, degree_, a, scratch.data());
    double factorial = 1.0;
    double* out = powerForm_.data() + 4 * width * span;
    for (int k = 0; k < width; ++k) {
      factorial *= k > 0 ? k : 1;
      for (int c = 0; c < 4; ++c) {
        out[4 * k + c] = a[k][c] / factorial;
      }
    }
  }
}

void NurbsCurve::HomogeneousDerivativesByBasis(double u, int span, int derivativeCount,
                                               double (*a)[4], double* scratch) const {
  const int width = degree_ + 1;
  double* ders = scratch;
  BasisFunctionDerivatives(knots_, span, u, degree_, derivativeCount, ders,
                           ders + width * (derivativeCount + 1));
  const double* points = homogeneous_.data() + 4 * (span - degree_);
  for (int k = 0; k <= derivativeCount; ++k) {
    for (int c = 0; c < 4; ++c) {
      a[k][c] = 0.0;
    }
    for (int j = 0; j < width; ++j) {
      const double n = ders[k * width + j];
      const double* pw = points + 4 * j;
      for (int c = 0; c < 4; ++c) {
        a[k][c] += n * pw[c];
      }
    }
  }
}

// Inlined into each of its few callers, where Count is known.
template <int Count>
[[gnu::always_inline]] inline void NurbsCurve::EvaluateDerivativesUpTo(double u, int span,
                                                                       Point3* out) const {
  // Derivatives of the homogeneous curve A = (weight × position, weight), up to the second.
  double a[3][4];
  if (!powerForm_.empty()) {
    const double x = u - knots_[static_cast<std::size_t>(span)];
    const double* coefficients = powerForm_.data() + 4 * (degree_ + 1) * span;
    // The cubic, the usual degree, is called directly.
    if (degree_ == 3) {
      PowerFormDerivatives<3, Count>(coefficients, x, a);
    } else {
      kPowerFormDerivatives<Count>[degree_](coefficients, x, a);
    }
  } else {
    std::vector<double> scratch(3 * static_cast<std::size_t>(degree_ + 1) +
                                BasisScratchSize(degree_));
    HomogeneousDerivativesByBasis(u, span, Count, a, scratch.data());
  }
  // Quotient rule: C = A / w, C' = (A' - w' C) / w, C'' = (A'' - 2 w' C' - w'' C) / w.
  const double inverseWeight = 1.0 / a[0][3];
  for (int k = 0; k <= Count; ++k) {
    Point3 numerator{a[k][0], a[k][1], a[k][2]};
    if (k >= 1) {
      numerator = numerator - (k * a[1][3]) * out[k - 1];
    }
    if (k >= 2) {
      numerator = numerator - a[2][3] * out[0];
    }
    out[k] = inverseWeight * numerator;
  }
}

CurveDerivatives NurbsCurve::Evaluate(double u) const {
  u = ClampParameter(u);
  return EvaluateOnSpan(u,
                        FindKnotSpan(knots_, degree_, static_cast<int>(controlPoints_.size()), u));
}

CurveDerivatives NurbsCurve::EvaluateOnSpan(double u, int span) const {
  Point3 out[3];
  EvaluateDerivativesUpTo<2>(u, span, out);
  // A clamped curve passes through its end control points; the quotient can miss them by a bit.
  if (u == StartParameter()) {
    out[0] = controlPoints_.front().position;
  } else if (u == EndParameter()) {
    out[0] = controlPoints_.back().position;
  }
  return {out[0], out[1], out[2]};
}

Point3 NurbsCurve::PositionOnSpan(double u, int span) const {
  // A clamped curve passes through its end control points, as in EvaluateOnSpan.
  if (u == StartParameter()) {
    return controlPoints_.front().position;
  }
  if (u == EndParameter()) {
    return controlPoints_.back().position;
  }
  Point3 out[1];
  EvaluateDerivativesUpTo<0>(u, span, out);
  return out[0];
}

Point3 NurbsCurve::FirstDerivative(double u) const {
  u = ClampParameter(u);
  return FirstDerivativeOnSpan(
      u, FindKnotSpan(knots_, degree_, static_cast<int>(controlPoints_.size()), u));
}

Point3 NurbsCurve::FirstDerivativeOnSpan(double u, int span) const {
  Point3 out[2];
  EvaluateDerivativesUpTo<1>(u, span, out);
  return out[1];
}

Point3 NurbsCurve::FirstDerivativeOnSpan(double u, int span, Point3& position) const {
  Point3 out[2];
  EvaluateDerivativesUpTo<1>(u, span, out);
  position = out[0];
  return out[1];
}

const ArcLengthInverse& NurbsCurve::Table() const {
  return arcLength_.Get(*this);
}

double NurbsCurve::GetLength() const {
  return Table().Length();
}

ArcLengthTable::Place NurbsCurve::PlaceFromPercentage(double percentage) const {
  const int lastSpan = static_cast<int>(controlPoints_.size()) - 1;
  if (!(percentage > 0.0)) {
    return {StartParameter(), degree_};
  }
  if (percentage >= 100.0) {
    return {EndParameter(), lastSpan};
  }
  const ArcLengthInverse& table = Table();
  return table.PlaceAt(percentage * table.LengthPerPercent());
}

double NurbsCurve::ParameterFromPercentage(double percentage) const {
  return PlaceFromPercentage(percentage).parameter;
}

CurveDerivatives NurbsCurve::DerivativesFromPercentage(double percentage) const {
  const ArcLengthTable::Place place = PlaceFromPercentage(percentage);
  return EvaluateOnSpan(place.parameter, place.span);
}

CurveFrame NurbsCurve::EvaluatePositionFromPercentage(double percentage) const {
  const CurveDerivatives d = DerivativesFromPercentage(percentage);
  const double first[3] = {d.firstDerivative.x, d.firstDerivative.y, d.firstDerivative.z};
  const double second[3] = {d.secondDerivative.x, d.secondDerivative.y, d.secondDerivative.z};
  const XSI::MATH::detail::FrenetVectors vectors =
      XSI::MATH::detail::FrenetFrame(first, second, vanishingSpeed_, vanishingBend_);
  const double* t = vectors.tangent;
  const double* n = vectors.normal;
  const double* b = vectors.binormal;
  CurveFrame frame;
  frame.position = d.position;
  frame.tangent = {t[0], t[1], t[2]};
  frame.normal = {n[0], n[1], n[2]};
  frame.binormal = {b[0], b[1], b[2]};
  return frame;
}

}  // namespace host
