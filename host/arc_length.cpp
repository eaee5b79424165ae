#include "host/arc_length.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "host/nurbs_curve.h"

namespace host {
namespace {

// Ten-point Gauss-Legendre rule on [-1, 1]: the positive abscissas and their weights.
constexpr std::array<double, 5> kAbscissas = {
    0.1488743389816312108848260, 0.4333953941292471907992659, 0.6794095682990244062343274,
    0.8650633666889845107320967, 0.9739065285171717200779640};
constexpr std::array<double, 5> kWeights = {
    0.2955242247147528701738930, 0.2692667193099963550912269, 0.2190863625159820439955349,
    0.1494513491505805931457763, 0.0666713443086881375935688};

// Relative accuracy asked of each integral; the rounding of a ten-term sum is far below it.
constexpr double kIntegralTolerance = 1e-13;
// Depth enough for a kink of the speed (a point where the curve stands still) to converge.
constexpr int kMaxIntegralDepth = 40;
// Bounds the work of one integral whatever the integrand does (rounding noise never converges).
constexpr int kMaxIntegralPieces = 256;
// Largest error of the table's inverse, as a share of the curve's length.
constexpr double kTableTolerance = 1e-12;
constexpr int kMaxTableDepth = 50;
constexpr std::size_t kMaxTableSegments = 1 << 14;

// Speeds below the vanishing speed are rounding noise and count as standing still; this keeps the
// length of a curve that does not move exactly 0.
double Speed(const NurbsCurve& curve, double u) {
  const double speed = Length(curve.FirstDerivative(u));
  return speed > curve.VanishingSpeed() ? speed : 0.0;
}

double GaussLegendre(const NurbsCurve& curve, double a, double b) {
  const double half = 0.5 * (b - a);
  const double mid = 0.5 * (a + b);
  double sum = 0.0;
  for (std::size_t i = 0; i < kAbscissas.size(); ++i) {
    const double offset = half * kAbscissas[i];
    sum += kWeights[i] * (Speed(curve, mid - offset) + Speed(curve, mid + offset));
  }
  return sum * half;
}

// The absolute tolerance stays the same at every depth: halving it would soon sink it below the
// rounding of the sums and recurse to the depth limit on every smooth stretch. `pieces` counts
// the intervals split so far.
double AdaptiveGaussLegendre(const NurbsCurve& curve, double a, double b, double whole,
                             double tolerance, int depth, int& pieces) {
  const double mid = 0.5 * (a + b);
  const double left = GaussLegendre(curve, a, mid);
  const double right = GaussLegendre(curve, mid, b);
  if (depth >= kMaxIntegralDepth || pieces >= kMaxIntegralPieces ||
      std::abs(left + right - whole) <= tolerance) {
    return left + right;
  }
  ++pieces;
  return AdaptiveGaussLegendre(curve, a, mid, left, tolerance, depth + 1, pieces) +
         AdaptiveGaussLegendre(curve, mid, b, right, tolerance, depth + 1, pieces);
}

// The distinct knots of the parameter range, in order: the boundaries of the knot spans.
std::vector<double> SpanBoundaries(const NurbsCurve& curve) {
  const std::vector<double>& knots = curve.Knots();
  std::vector<double> boundaries(
      knots.begin() + curve.Degree(),
      knots.begin() + static_cast<std::ptrdiff_t>(curve.ControlPoints().size()) + 1);
  boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());
  return boundaries;
}

}  // namespace

double ArcLengthBetween(const NurbsCurve& curve, double u0, double u1) {
  if (!(u1 > u0)) {
    return 0.0;
  }
  const double whole = GaussLegendre(curve, u0, u1);
  const double tolerance = kIntegralTolerance * whole;
  int pieces = 0;
  return AdaptiveGaussLegendre(curve, u0, u1, whole, tolerance, 0, pieces);
}

double CurveLength(const NurbsCurve& curve) {
  const std::vector<double> boundaries = SpanBoundaries(curve);
  double length = 0.0;
  for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
    length += ArcLengthBetween(curve, boundaries[i], boundaries[i + 1]);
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

  // The sample at u of arc length s, from the curve's derivatives there. With speed σ = |C'|,
  // du/ds = 1 / σ and d2u/ds2 = -(C' · C'') / σ^4.
  static Sample At(const NurbsCurve& curve, double u, double s, const CurveDerivatives& d) {
    const double speed = Length(d.firstDerivative);
    if (!(speed > curve.VanishingSpeed())) {
      return Sample{u, s, 0.0, 0.0, true};
    }
    const double slope = 1.0 / speed;
    const double curvature =
        -Dot(d.firstDerivative, d.secondDerivative) * (slope * slope) * (slope * slope);
    return Sample{u, s, slope, curvature, false};
  }

  // Appends the segments from a (the last node already stored) to b.
  void AddSegments(const Sample& a, const Sample& b, int depth) {
    const Node segment = Segment(a, b);
    const double ds = b.arcLength - a.arcLength;
    // A segment shorter than the tolerance is accurate whatever its shape, since the result is
    // kept within its parameters.
    if (ds <= tolerance_ || depth >= kMaxTableDepth || nodes_.size() >= kMaxTableSegments) {
      Store(segment, b);
      return;
    }
    bool accurate = !a.stands && !b.stands && Rises(segment);
    const double du = b.parameter - a.parameter;
    Sample mid{};
    for (const double fraction : {0.5, 0.25, 0.75}) {
      const double u = a.parameter + fraction * du;
      const Sample probe =
          At(curve_, u, a.arcLength + ArcLengthBetween(curve_, a.parameter, u), curve_.Evaluate(u));
      if (fraction == 0.5) {
        mid = probe;
      }
      if (!accurate) {
        break;
      }
      // The parameter error times the speed there is the error in arc length.
      const double error =
          std::abs(ArcLengthTable::Interpolate(segment, b.parameter, probe.arcLength) - u);
      accurate = probe.stands || error <= tolerance_ * probe.slope;
    }
    if (accurate) {
      Store(segment, b);
      return;
    }
    AddSegments(a, mid, depth + 1);
    AddSegments(mid, b, depth + 1);
  }

 private:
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
    Node node{a.arcLength, a.parameter, ds > 0.0 ? 1.0 / ds : 0.0, {}};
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
    nodes_.push_back(Node{b.arcLength, b.parameter, 0.0, {}});
  }

  const NurbsCurve& curve_;
  const double tolerance_;
  std::vector<Node>& nodes_;
};

ArcLengthTable::ArcLengthTable(const NurbsCurve& curve) {
  const std::vector<double> boundaries = SpanBoundaries(curve);
  std::vector<double> spanLengths;
  for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
    spanLengths.push_back(ArcLengthBetween(curve, boundaries[i], boundaries[i + 1]));
  }
  double total = 0.0;
  for (const double spanLength : spanLengths) {
    total += spanLength;
  }
  ArcLengthTableBuilder builder(curve, kTableTolerance * total, nodes_);
  nodes_.push_back(Node{0.0, boundaries.front(), 0.0, {}});
  const std::vector<double>& knots = curve.Knots();
  for (std::size_t i = 0; i < spanLengths.size(); ++i) {
    const double ua = boundaries[i];
    const double ub = boundaries[i + 1];
    // One-sided derivatives at the span's ends: at a knot of multiplicity degree they may jump.
    const int span =
        static_cast<int>(std::upper_bound(knots.begin(), knots.end(), ua) - knots.begin()) - 1;
    const double sa = nodes_.back().arcLength;
    builder.AddSegments(
        ArcLengthTableBuilder::At(curve, ua, sa, curve.EvaluateOnSpan(ua, span)),
        ArcLengthTableBuilder::At(curve, ub, sa + spanLengths[i], curve.EvaluateOnSpan(ub, span)),
        0);
  }
  length_ = nodes_.back().arcLength;

  const std::size_t segments = SegmentCount();
  buckets_.assign(segments, 0);
  if (length_ > 0.0) {
    bucketsPerLength_ = static_cast<double>(segments) / length_;
    std::size_t segment = 0;
    for (std::size_t k = 0; k < segments; ++k) {
      const double s = static_cast<double>(k) / bucketsPerLength_;
      while (segment + 1 < segments && nodes_[segment + 1].arcLength <= s) {
        ++segment;
      }
      buckets_[k] = static_cast<std::uint32_t>(segment);
    }
  }
}

double ArcLengthTable::Interpolate(const Node& start, double endParameter, double s) {
  const double t = (s - start.arcLength) * start.inverseLength;
  const double* c = start.c;
  const double u = start.parameter + t * (c[0] + t * (c[1] + t * (c[2] + t * (c[3] + t * c[4]))));
  return std::min(std::max(u, start.parameter), endParameter);
}

double ArcLengthTable::ParameterAt(double s) const {
  if (!(s > 0.0)) {
    return nodes_.front().parameter;
  }
  if (s >= length_) {
    return nodes_.back().parameter;
  }
  const std::size_t last = nodes_.size() - 2;
  std::size_t segment =
      buckets_[std::min(static_cast<std::size_t>(s * bucketsPerLength_), buckets_.size() - 1)];
  while (segment < last && nodes_[segment + 1].arcLength <= s) {
    ++segment;
  }
  return Interpolate(nodes_[segment], nodes_[segment + 1].parameter, s);
}

}  // namespace host
