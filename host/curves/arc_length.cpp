#include "host/curves/arc_length.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "host/curves/gauss_legendre.h"
#include "host/curves/nurbs_basis.h"
#include "host/curves/nurbs_curve.h"

namespace host {
namespace {

// Relative accuracy asked of each integral; the rounding of a ten-term sum is far below it.
constexpr double kIntegralTolerance = 1e-13;
// Depth enough for a kink of the speed (a point where the curve stands still) to converge.
constexpr int kMaxIntegralDepth = 40;
// Bounds the work of one integral whatever the integrand does (rounding noise never converges).
constexpr int kMaxIntegralPieces = 256;
// Largest error of the table's inverse, as a share of the curve's length.
constexpr double kTableTolerance = 1e-12;
constexpr int kMaxTableDepth = 50;
// Bounds the table's work; a curve that needs more segments (a long one, or one whose every span
// is crowded by its weights) is left to ArcLengthPolynomials, far cheaper per span.
constexpr std::size_t kMaxTableSegments = 1 << 14;

// The points of the polygon that one rule checks against: its nodes and the interval's ends.
constexpr double kPolygonPoints = 2 * kGaussAbscissas.size() + 2;

// The speed |dC/du| on one knot span. Speeds below the vanishing speed are rounding noise and
// count as standing still, which keeps the length of a curve that does not move exactly 0.
class SpanSpeed {
 public:
  SpanSpeed(const NurbsCurve& curve, int span) : curve_(curve), span_(span) {}

  // The speed at u, and the curve's point there.
  double At(double u, Point3& position) const {
    const double speed = Length(curve_.FirstDerivativeOnSpan(u, span_, position));
    return speed > curve_.VanishingSpeed() ? speed : 0.0;
  }

  // How much longer than the curve the polygon through the points of two rules can be from the
  // rounding of those points alone.
  double PolygonRounding() const { return 2.0 * kPolygonPoints * curve_.PositionRounding(); }

  Point3 PositionAt(double u) const {
    Point3 position;
    curve_.FirstDerivativeOnSpan(u, span_, position);
    return position;
  }

 private:
  const NurbsCurve& curve_;
  int span_;
};

// The rule's estimate of the arc length from a to b, and the length of the polygon through the
// curve's points at a, at the rule's nodes and at b. The polygon is never longer than the curve,
// so an estimate below it has missed motion between the nodes: an uneven parametrisation (extreme
// weights) that crowds the motion into a small part of the interval.
struct Quadrature {
  double estimate;
  double polygon;
};

Quadrature GaussLegendre(const SpanSpeed& speed, double a, double b, const Point3& atA,
                         const Point3& atB) {
  const double half = 0.5 * (b - a);
  const double mid = 0.5 * (a + b);
  constexpr std::size_t kPairs = kGaussAbscissas.size();
  double below[kPairs];
  double above[kPairs];
  Point3 pointsBelow[kPairs];
  Point3 pointsAbove[kPairs];
  for (std::size_t i = 0; i < kPairs; ++i) {
    const double offset = half * kGaussAbscissas[i];
    below[i] = speed.At(mid - offset, pointsBelow[i]);
    above[i] = speed.At(mid + offset, pointsAbove[i]);
  }
  double sum = 0.0;
  for (std::size_t i = 0; i < kPairs; ++i) {
    sum += kGaussWeights[i] * (below[i] + above[i]);
  }
  // The nodes in order along the interval: those below the middle outermost first.
  double polygon = Length(pointsBelow[kPairs - 1] - atA) + Length(atB - pointsAbove[kPairs - 1]);
  for (std::size_t i = kPairs - 1; i > 0; --i) {
    polygon +=
        Length(pointsBelow[i - 1] - pointsBelow[i]) + Length(pointsAbove[i] - pointsAbove[i - 1]);
  }
  polygon += Length(pointsAbove[0] - pointsBelow[0]);
  return {sum * half, polygon};
}

// The absolute tolerance stays the same at every depth: halving it would soon sink it below the
// rounding of the sums and recurse to the depth limit on every smooth stretch. An interval is
// resolved when its halves agree with it and their estimates are not below their polygons.
// `pieces` counts the intervals split so far.
double AdaptiveGaussLegendre(const SpanSpeed& speed, double a, double b, const Point3& atA,
                             const Point3& atB, double whole, double tolerance, int depth,
                             int& pieces) {
  const double mid = 0.5 * (a + b);
  const Point3 atMid = speed.PositionAt(mid);
  const Quadrature left = GaussLegendre(speed, a, mid, atA, atMid);
  const Quadrature right = GaussLegendre(speed, mid, b, atMid, atB);
  const double estimate = left.estimate + right.estimate;
  if (depth >= kMaxIntegralDepth || pieces >= kMaxIntegralPieces ||
      (std::abs(estimate - whole) <= tolerance &&
       estimate >= left.polygon + right.polygon - (tolerance + speed.PolygonRounding()))) {
    return estimate;
  }
  ++pieces;
  return AdaptiveGaussLegendre(speed, a, mid, atA, atMid, left.estimate, tolerance, depth + 1,
                               pieces) +
         AdaptiveGaussLegendre(speed, mid, b, atMid, atB, right.estimate, tolerance, depth + 1,
                               pieces);
}

// The arc length from u0 to u1 (u0 < u1), both on knot span `span`. The tolerance is relative to
// the larger of the first estimate and its polygon, which a crowded parametrisation cannot fool.
double ArcLengthOnSpan(const NurbsCurve& curve, int span, double u0, double u1) {
  const SpanSpeed speed(curve, span);
  const Point3 atStart = speed.PositionAt(u0);
  const Point3 atEnd = speed.PositionAt(u1);
  const Quadrature whole = GaussLegendre(speed, u0, u1, atStart, atEnd);
  int pieces = 0;
  return AdaptiveGaussLegendre(speed, u0, u1, atStart, atEnd, whole.estimate,
                               kIntegralTolerance * std::max(whole.estimate, whole.polygon), 0,
                               pieces);
}

}  // namespace

std::vector<KnotSpan> KnotSpans(const NurbsCurve& curve) {
  const std::vector<double>& knots = curve.Knots();
  std::vector<KnotSpan> spans;
  const int count = static_cast<int>(curve.ControlPoints().size());
  for (int i = curve.Degree(); i < count; ++i) {
    const double start = knots[static_cast<std::size_t>(i)];
    const double end = knots[static_cast<std::size_t>(i) + 1];
    if (start < end) {
      spans.push_back({i, start, end});
    }
  }
  return spans;
}

double ArcLengthBetween(const NurbsCurve& curve, double u0, double u1) {
  u0 = std::max(u0, curve.StartParameter());
  u1 = std::min(u1, curve.EndParameter());
  if (!(u1 > u0)) {
    return 0.0;
  }
  const std::vector<double>& knots = curve.Knots();
  const int count = static_cast<int>(curve.ControlPoints().size());
  double length = 0.0;
  // Span by span, since each span is its own polynomial.
  for (int span = FindKnotSpan(knots, curve.Degree(), count, u0); span < count; ++span) {
    const double spanEnd = knots[static_cast<std::size_t>(span) + 1];
    if (!(spanEnd > u0)) {
      continue;
    }
    const double to = std::min(u1, spanEnd);
    length += ArcLengthOnSpan(curve, span, u0, to);
    if (to >= u1) {
      break;
    }
    u0 = to;
  }
  return length;
}

double CurveLength(const NurbsCurve& curve) {
  double length = 0.0;
  for (const KnotSpan& span : KnotSpans(curve)) {
    length += ArcLengthOnSpan(curve, span.index, span.start, span.end);
  }
  return length;
}

// Builds the table segment by segment, halving a segment until its Hermite inverse is accurate.
class ArcLengthTableBuilder {
 public:
  using Node = ArcLengthTable::Node;

  // A point of the curve with the derivatives of the inverse u(s) there, on the side of the
  // segment being built. Where the curve stands still the inverse has no finite slope, and
  // `stands` is set.
  struct Sample {
    double parameter;
    double arcLength;
    double slope;      // du/ds
    double curvature;  // d2u/ds2
    bool stands;
  };

  ArcLengthTableBuilder(const NurbsCurve& curve, double tolerance, std::vector<Node>& nodes)
      : curve_(curve), tolerance_(tolerance), nodes_(nodes) {}

  // Whether a segment was stored unrefined because the table reached its bound.
  bool Exhausted() const { return exhausted_; }

  // Appends the segments of knot span `span` from arc length `startLength` on.
  void AddSpan(const KnotSpan& span, double startLength, double spanLength) {
    span_ = span.index;
    AddSegments(At(span.start, startLength), At(span.end, startLength + spanLength), 0, nullptr);
  }

 private:
  // The sample at u of arc length s, on the current span. With speed σ = |C'|, du/ds = 1 / σ and
  // d2u/ds2 = -(C' · C'') / σ^4.
  Sample At(double u, double s) const {
    const CurveDerivatives d = curve_.EvaluateOnSpan(u, span_);
    const double speed = Length(d.firstDerivative);
    if (!(speed > curve_.VanishingSpeed())) {
      return Sample{u, s, 0.0, 0.0, true};
    }
    const double slope = 1.0 / speed;
    const double curvature =
        -Dot(d.firstDerivative, d.secondDerivative) * (slope * slope) * (slope * slope);
    return Sample{u, s, slope, curvature, false};
  }

  // The sample at u, integrating the arc length on from the sample `from` before it.
  Sample Probe(const Sample& from, double u) const {
    return At(u, from.arcLength + ArcLengthOnSpan(curve_, span_, from.parameter, u));
  }

  // Whether the segment's inverse is within the tolerance at the sample: the parameter error
  // times the speed there is the error in arc length.
  bool AccurateAt(const Node& segment, double endParameter, const Sample& probe) const {
    return probe.stands ||
           std::abs(ArcLengthTable::Interpolate(segment, endParameter, probe.arcLength) -
                    probe.parameter) <= tolerance_ * probe.slope;
  }

  // Appends the segments from a (the last node already stored) to b; `knownMid`, if given, is the
  // sample halfway between them.
  void AddSegments(const Sample& a, const Sample& b, int depth, const Sample* knownMid) {
    const Node segment = Segment(a, b);
    const double ds = b.arcLength - a.arcLength;
    // A segment shorter than the tolerance is accurate whatever its shape, since the result is
    // kept within its parameters.
    if (ds <= tolerance_ || depth >= kMaxTableDepth || nodes_.size() >= kMaxTableSegments) {
      exhausted_ = exhausted_ || (ds > tolerance_ && depth < kMaxTableDepth);
      Store(segment, b);
      return;
    }
    const double du = b.parameter - a.parameter;
    const Sample mid = knownMid != nullptr ? *knownMid : Probe(a, a.parameter + 0.5 * du);
    // Checked at the middle, then at the quarters; the quarters become the halves' middles.
    bool accurate =
        !a.stands && !b.stands && Rises(segment) && AccurateAt(segment, b.parameter, mid);
    std::optional<Sample> firstQuarter;
    std::optional<Sample> lastQuarter;
    if (accurate) {
      firstQuarter = Probe(a, a.parameter + 0.25 * du);
      accurate = AccurateAt(segment, b.parameter, *firstQuarter);
    }
    if (accurate) {
      lastQuarter = Probe(mid, a.parameter + 0.75 * du);
      accurate = AccurateAt(segment, b.parameter, *lastQuarter);
    }
    if (accurate) {
      Store(segment, b);
      return;
    }
    AddSegments(a, mid, depth + 1, firstQuarter ? &*firstQuarter : nullptr);
    AddSegments(mid, b, depth + 1, lastQuarter ? &*lastQuarter : nullptr);
  }

  // The quintic through both ends with their slopes and curvatures, in t = (s - s_a) / ds. An end
  // where the curve stands still takes the secant's slope and no curvature; such a segment is
  // then halved until it is shorter than the tolerance.
  static Node Segment(const Sample& a, const Sample& b) {
    const double ds = b.arcLength - a.arcLength;
    const double du = b.parameter - a.parameter;
    const double secant = ds > 0.0 ? du / ds : 0.0;
    const double v0 = (a.stands ? secant : a.slope) * ds;
    const double v1 = (b.stands ? secant : b.slope) * ds;
    const double a0 = (a.stands ? 0.0 : a.curvature) * ds * ds;
    const double a1 = (b.stands ? 0.0 : b.curvature) * ds * ds;
    Node node{a.arcLength, a.parameter, ds > 0.0 ? 1.0 / ds : 0.0, {}, 0};
    node.c[0] = v0;
    node.c[1] = 0.5 * a0;
    node.c[2] = 10.0 * du - 6.0 * v0 - 4.0 * v1 - 1.5 * a0 + 0.5 * a1;
    node.c[3] = -15.0 * du + 8.0 * v0 + 7.0 * v1 + 1.5 * a0 - a1;
    node.c[4] = 6.0 * du - 3.0 * v0 - 3.0 * v1 - 0.5 * a0 + 0.5 * a1;
    return node;
  }

  // Whether the quintic's slope du/dt is positive at a comb of points across the segment, so that
  // a longer arc length never gives a smaller parameter.
  static bool Rises(const Node& node) {
    constexpr int kTeeth = 16;
    for (int i = 0; i <= kTeeth; ++i) {
      const double t = static_cast<double>(i) / kTeeth;
      const double rate =
          node.c[0] + t * (2.0 * node.c[1] +
                           t * (3.0 * node.c[2] + t * (4.0 * node.c[3] + t * 5.0 * node.c[4])));
      if (!(rate > 0.0)) {
        return false;
      }
    }
    return true;
  }

  void Store(const Node& segment, const Sample& b) {
    nodes_.back() = segment;
    nodes_.back().span = span_;
    nodes_.push_back(Node{b.arcLength, b.parameter, 0.0, {}, span_});
  }

  const NurbsCurve& curve_;
  const double tolerance_;
  std::vector<Node>& nodes_;
  int span_ = 0;
  bool exhausted_ = false;
};

ArcLengthTable::ArcLengthTable(const NurbsCurve& curve, bool* complete) {
  const std::vector<KnotSpan> spans = KnotSpans(curve);
  std::vector<double> spanLengths;
  double total = 0.0;
  for (const KnotSpan& span : spans) {
    spanLengths.push_back(ArcLengthOnSpan(curve, span.index, span.start, span.end));
    total += spanLengths.back();
  }
  ArcLengthTableBuilder builder(curve, kTableTolerance * total, nodes_);
  nodes_.push_back(Node{0.0, curve.StartParameter(), 0.0, {}, spans.front().index});
  for (std::size_t i = 0; i < spans.size(); ++i) {
    builder.AddSpan(spans[i], nodes_.back().arcLength, spanLengths[i]);
  }
  if (complete != nullptr) {
    *complete = !builder.Exhausted();
  }
  length_ = nodes_.back().arcLength;
  lengthPerPercent_ = length_ / 100.0;

  FillLengthBuckets(
      SegmentCount(), length_, [this](std::size_t i) { return nodes_[i].arcLength; }, buckets_,
      bucketsPerLength_);
}

double ArcLengthTable::Interpolate(const Node& start, double endParameter, double s) {
  const double t = (s - start.arcLength) * start.inverseLength;
  const double* c = start.c;
  // Estrin's scheme: shorter chains of dependent operations than Horner's.
  const double t2 = t * t;
  const double u = start.parameter + t * ((c[0] + t * c[1]) + t2 * ((c[2] + t * c[3]) + t2 * c[4]));
  return std::min(std::max(u, start.parameter), endParameter);
}

ArcLengthTable::Place ArcLengthTable::PlaceAt(double s) const {
  if (!(s > 0.0)) {
    return {nodes_.front().parameter, nodes_.front().span};
  }
  if (s >= length_) {
    return {nodes_.back().parameter, nodes_.back().span};
  }
  const std::size_t last = nodes_.size() - 2;
  std::size_t segment =
      buckets_[std::min(static_cast<std::size_t>(s * bucketsPerLength_), buckets_.size() - 1)];
  while (segment < last && nodes_[segment + 1].arcLength <= s) {
    ++segment;
  }
  const Node& start = nodes_[segment];
  return {Interpolate(start, nodes_[segment + 1].parameter, s), start.span};
}

}  // namespace host
