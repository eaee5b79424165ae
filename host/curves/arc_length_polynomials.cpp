#include "host/curves/arc_length_polynomials.h"

#include <algorithm>
#include <cmath>

#include "host/curves/gauss_legendre.h"
#include "host/curves/nurbs_curve.h"

namespace host {
namespace {

constexpr int kNodes = 10;
constexpr int kCoefficients = kNodes + 1;
// A span is kept whole when the error it is foretold to have is within this share of the length,
// and halves are kept when the piece twice as long agrees with them to it: a tenth of the 1e-9
// that places by percentage need.
constexpr double kAgreement = 1e-10;
// A lookup stops when its arc length is this share of the length from the one asked for.
constexpr double kLookupTolerance = 1e-14;
constexpr int kMaxDepth = 40;
// The pieces are bounded per knot span, so that a long curve is refined to its end: this many per
// span on average, and never fewer than kFewestMaxPieces in all.
constexpr std::size_t kMaxPiecesPerSpan = 64;
constexpr std::size_t kFewestMaxPieces = 1 << 14;
constexpr int kMaxLookupSteps = 60;

// The nodes of the rule on [-1, 1] in ascending order, with their weights.
struct Nodes {
  double x[kNodes] = {};
  double w[kNodes] = {};
};

constexpr Nodes AscendingNodes() {
  Nodes nodes;
  for (int i = 0; i < kNodes / 2; ++i) {
    nodes.x[kNodes / 2 - 1 - i] = -kGaussAbscissas[static_cast<std::size_t>(i)];
    nodes.x[kNodes / 2 + i] = kGaussAbscissas[static_cast<std::size_t>(i)];
    nodes.w[kNodes / 2 - 1 - i] = kGaussWeights[static_cast<std::size_t>(i)];
    nodes.w[kNodes / 2 + i] = kGaussWeights[static_cast<std::size_t>(i)];
  }
  return nodes;
}

// m[j][i]: the coefficient of x^j in the integral from -1 to x of the degree-9 polynomial that is
// 1 at node i and 0 at the other nodes. Built from the Legendre expansion of that polynomial,
// whose coefficients the rule gives exactly: c_k = (2k + 1) / 2 × w_i P_k(x_i).
struct IntegralMatrix {
  double m[kCoefficients][kNodes] = {};
};

constexpr IntegralMatrix MakeIntegralMatrix() {
  const Nodes nodes = AscendingNodes();
  // Monomial coefficients of the Legendre polynomials P_0 .. P_9, by the three-term recurrence.
  double p[kNodes][kNodes] = {};
  p[0][0] = 1.0;
  p[1][1] = 1.0;
  for (int n = 1; n + 1 < kNodes; ++n) {
    for (int j = 0; j < kNodes; ++j) {
      const double shifted = j > 0 ? p[n][j - 1] : 0.0;
      p[n + 1][j] = ((2 * n + 1) * shifted - n * p[n - 1][j]) / (n + 1);
    }
  }
  // Monomial coefficients of the integral of P_k from -1 to x.
  double integral[kNodes][kCoefficients] = {};
  for (int k = 0; k < kNodes; ++k) {
    double atMinusOne = 0.0;
    for (int j = 0; j < kNodes; ++j) {
      integral[k][j + 1] = p[k][j] / (j + 1);
      atMinusOne += integral[k][j + 1] * ((j + 1) % 2 == 0 ? 1.0 : -1.0);
    }
    integral[k][0] = -atMinusOne;
  }
  IntegralMatrix matrix;
  for (int i = 0; i < kNodes; ++i) {
    // P_k at node i by the recurrence, which is more accurate than the monomial form.
    double legendre[kNodes] = {};
    legendre[0] = 1.0;
    legendre[1] = nodes.x[i];
    for (int n = 1; n + 1 < kNodes; ++n) {
      legendre[n + 1] = ((2 * n + 1) * nodes.x[i] * legendre[n] - n * legendre[n - 1]) / (n + 1);
    }
    for (int k = 0; k < kNodes; ++k) {
      const double weight = 0.5 * (2 * k + 1) * nodes.w[i] * legendre[k];
      for (int j = 0; j < kCoefficients; ++j) {
        matrix.m[j][i] += weight * integral[k][j];
      }
    }
  }
  return matrix;
}

constexpr Nodes kNodesAscending = AscendingNodes();
constexpr IntegralMatrix kIntegralMatrix = MakeIntegralMatrix();

// s(x) on a piece, by Horner's scheme.
double ArcLengthOnPiece(const double* c, double x) {
  double s = c[kCoefficients - 1];
  for (int j = kCoefficients - 2; j >= 0; --j) {
    s = s * x + c[j];
  }
  return s;
}

// The weights that give s(x) at one x straight from the speeds at the nodes: row[i] is the
// integral from -1 to x of the interpolant that is 1 at node i. The refinement's checks read s at
// a few places only, so they skip the polynomial's coefficients.
struct NodeWeights {
  double row[kNodes] = {};
};

constexpr NodeWeights WeightsAt(double x) {
  NodeWeights weights;
  for (int i = 0; i < kNodes; ++i) {
    double s = kIntegralMatrix.m[kCoefficients - 1][i];
    for (int j = kCoefficients - 2; j >= 0; --j) {
      s = s * x + kIntegralMatrix.m[j][i];
    }
    weights.row[i] = s;
  }
  return weights;
}

constexpr NodeWeights kAtQuarter = WeightsAt(-0.5);
constexpr NodeWeights kAtMiddle = WeightsAt(0.0);
constexpr NodeWeights kAtThreeQuarters = WeightsAt(0.5);
constexpr NodeWeights kAtEnd = WeightsAt(1.0);

double Apply(const NodeWeights& weights, const double* speeds) {
  double sum = 0.0;
  for (int i = 0; i < kNodes; ++i) {
    sum += weights.row[i] * speeds[i];
  }
  return sum;
}

// The weights that give the Legendre coefficient of P_k of the speed's interpolant from the
// speeds at the nodes, exact by the rule: (2k + 1) / 2 × w_i P_k(x_i).
constexpr NodeWeights LegendreCoefficientWeights(int k) {
  NodeWeights weights;
  for (int i = 0; i < kNodes; ++i) {
    const double x = kNodesAscending.x[i];
    double previous = 1.0;
    double current = x;
    for (int n = 1; n < k; ++n) {
      const double next = ((2 * n + 1) * x * current - n * previous) / (n + 1);
      previous = current;
      current = next;
    }
    weights.row[i] = 0.5 * (2 * k + 1) * kNodesAscending.w[i] * (k == 0 ? previous : current);
  }
  return weights;
}

constexpr NodeWeights kLegendre4 = LegendreCoefficientWeights(4);
constexpr NodeWeights kLegendre5 = LegendreCoefficientWeights(5);
constexpr NodeWeights kLegendre6 = LegendreCoefficientWeights(6);
constexpr NodeWeights kLegendre7 = LegendreCoefficientWeights(7);
constexpr NodeWeights kLegendre8 = LegendreCoefficientWeights(8);
constexpr NodeWeights kLegendre9 = LegendreCoefficientWeights(9);

}  // namespace

// Builds the pieces span by span, halving a piece until it agrees with its halves.
class ArcLengthPolynomialsBuilder {
 public:
  using Piece = ArcLengthPolynomials::Piece;

  ArcLengthPolynomialsBuilder(const NurbsCurve& curve, std::size_t maxPieces,
                              std::vector<Piece>& pieces)
      : curve_(curve), maxPieces_(maxPieces), pieces_(pieces) {}

  // A piece from a to b of knot span `span`: its speeds at the nodes times its half width (the
  // integrand of s(x)), its length and its middle by the node weights, and the length of the
  // polygon through the curve's points at its ends and nodes: never longer than the curve, so a
  // piece shorter than it missed motion between the nodes (an uneven parametrisation).
  struct Sampled {
    double a;
    double b;
    int span;
    double speeds[kNodes];
    double length;
    double middle;
    double polygon;
  };

  // Speeds below the vanishing speed count as standing still, as for the curve's length; atA and
  // atB are the curve's points at a and b.
  Sampled Sample(int span, double a, double b, const Point3& atA, const Point3& atB) const {
    Sampled sampled{};
    sampled.a = a;
    sampled.b = b;
    sampled.span = span;
    const double center = 0.5 * (a + b);
    const double halfWidth = 0.5 * (b - a);
    Point3 previous = atA;
    for (int i = 0; i < kNodes; ++i) {
      const double u = center + halfWidth * kNodesAscending.x[i];
      Point3 position;
      const double speed = Length(curve_.FirstDerivativeOnSpan(u, span, position));
      sampled.speeds[i] = speed > curve_.VanishingSpeed() ? halfWidth * speed : 0.0;
      sampled.polygon += Length(position - previous);
      previous = position;
    }
    sampled.polygon += Length(atB - previous);
    sampled.length = Apply(kAtEnd, sampled.speeds);
    sampled.middle = Apply(kAtMiddle, sampled.speeds);
    return sampled;
  }

  Point3 PositionAt(int span, double u) const {
    Point3 position;
    curve_.FirstDerivativeOnSpan(u, span, position);
    return position;
  }

  // Stores the halves of `whole` once `whole` agrees with them and neither is shorter than its
  // polygon, else halves them; atA and atB are the curve's points at whole's ends.
  void Refine(const Sampled& whole, const Point3& atA, const Point3& atB, double tolerance,
              int depth) {
    const double mid = 0.5 * (whole.a + whole.b);
    const Point3 atMid = PositionAt(whole.span, mid);
    const Sampled l = Sample(whole.span, whole.a, mid, atA, atMid);
    const Sampled r = Sample(whole.span, mid, whole.b, atMid, atB);
    const double checks[4][2] = {{Apply(kAtQuarter, whole.speeds), l.middle},
                                 {whole.middle, l.length},
                                 {Apply(kAtThreeQuarters, whole.speeds), l.length + r.middle},
                                 {whole.length, l.length + r.length}};
    bool agree = true;
    for (const auto& check : checks) {
      agree = agree && std::abs(check[0] - check[1]) <= tolerance;
    }
    const double polygonSlack = tolerance + 2.0 * (kNodes + 1) * curve_.PositionRounding();
    agree = agree && l.length >= l.polygon - polygonSlack && r.length >= r.polygon - polygonSlack;
    if (agree || depth >= kMaxDepth || pieces_.size() + 2 > maxPieces_) {
      Store(l);
      Store(r);
      return;
    }
    Refine(l, atA, atMid, tolerance, depth + 1);
    Refine(r, atMid, atB, tolerance, depth + 1);
  }

  // |a_k| + |a_k+1| of the speed's Legendre coefficients on the piece.
  static double LegendrePair(const NodeWeights& k, const NodeWeights& next, const Sampled& piece) {
    return std::abs(Apply(k, piece.speeds)) + std::abs(Apply(next, piece.speeds));
  }

  // Stores a whole knot span as one piece when its speed's interpolant has converged, else refines
  // it; this spares most spans the two halves that Refine samples. The interpolant misses the
  // speed by its Legendre terms from P_10 on, each of which moves s(x) by at most 2 / 21 of its
  // coefficient (the integral of P_n from -1 is (P_n+1 - P_n-1) / (2n + 1)). Their size is
  // foretold from the last pair of coefficients the interpolant has, of P_8 and P_9, by the
  // slower of the two falls from P_4, P_5 to P_6, P_7 to P_8, P_9 (a series that falls unevenly
  // is not trusted to fall faster than that; one that does not fall is refined). The span must
  // also be no shorter than its polygon.
  void Build(const Sampled& span, const Point3& atA, const Point3& atB, double tolerance) {
    const double pairs[3] = {LegendrePair(kLegendre4, kLegendre5, span),
                             LegendrePair(kLegendre6, kLegendre7, span),
                             LegendrePair(kLegendre8, kLegendre9, span)};
    // A series that is zero to the last digit (a straight span at even speed) gives no fall and
    // is refined, as one that grows is.
    const bool falls = pairs[1] < pairs[0] && pairs[2] < pairs[1];
    const double fall = falls ? std::max(pairs[1] / pairs[0], pairs[2] / pairs[1]) : 1.0;
    const double polygonSlack = tolerance + 2.0 * (kNodes + 1) * curve_.PositionRounding();
    if (falls && pairs[2] * fall * (2.0 / 21.0) <= tolerance &&
        span.length >= span.polygon - polygonSlack) {
      Store(span);
      return;
    }
    Refine(span, atA, atB, tolerance, 0);
  }

 private:
  // The piece's polynomial from its speeds; its length is the polynomial's at its end, so that
  // the pieces meet exactly where a lookup passes from one to the next.
  void Store(const Sampled& sampled) {
    Piece piece{};
    piece.center = 0.5 * (sampled.a + sampled.b);
    piece.halfWidth = 0.5 * (sampled.b - sampled.a);
    piece.span = sampled.span;
    for (int j = 0; j < kCoefficients; ++j) {
      double sum = 0.0;
      for (int i = 0; i < kNodes; ++i) {
        sum += kIntegralMatrix.m[j][i] * sampled.speeds[i];
      }
      piece.c[j] = sum;
    }
    piece.length = ArcLengthOnPiece(piece.c, 1.0);
    piece.startLength = total_;
    total_ += piece.length;
    pieces_.push_back(piece);
  }

  const NurbsCurve& curve_;
  const std::size_t maxPieces_;
  std::vector<Piece>& pieces_;
  double total_ = 0.0;
};

ArcLengthPolynomials::ArcLengthPolynomials(const NurbsCurve& curve)
    : startParameter_(curve.StartParameter()), endParameter_(curve.EndParameter()) {
  const std::vector<KnotSpan> spans = KnotSpans(curve);
  firstSpan_ = spans.front().index;
  lastSpan_ = spans.back().index;
  ArcLengthPolynomialsBuilder builder(
      curve, std::max(kFewestMaxPieces, kMaxPiecesPerSpan * spans.size()), pieces_);
  std::vector<ArcLengthPolynomialsBuilder::Sampled> wholes;
  std::vector<Point3> ends;
  wholes.reserve(spans.size());
  ends.reserve(2 * spans.size());
  // The tolerance is a share of the larger of the estimate and the polygon, which a crowded
  // parametrisation cannot fool.
  double estimate = 0.0;
  double polygon = 0.0;
  for (const KnotSpan& span : spans) {
    ends.push_back(builder.PositionAt(span.index, span.start));
    ends.push_back(builder.PositionAt(span.index, span.end));
    wholes.push_back(
        builder.Sample(span.index, span.start, span.end, ends[ends.size() - 2], ends.back()));
    estimate += wholes.back().length;
    polygon += wholes.back().polygon;
  }
  const double tolerance = kAgreement * std::max(estimate, polygon);
  pieces_.reserve(4 * spans.size());
  for (std::size_t i = 0; i < spans.size(); ++i) {
    builder.Build(wholes[i], ends[2 * i], ends[2 * i + 1], tolerance);
  }
  length_ = pieces_.back().startLength + pieces_.back().length;
  lengthPerPercent_ = length_ / 100.0;

  FillLengthBuckets(
      pieces_.size(), length_, [this](std::size_t i) { return pieces_[i].startLength; }, buckets_,
      bucketsPerLength_);
}

ArcLengthTable::Place ArcLengthPolynomials::PlaceAt(double s) const {
  if (!(s > 0.0)) {
    return {startParameter_, firstSpan_};
  }
  if (s >= length_) {
    return {endParameter_, lastSpan_};
  }
  std::size_t index =
      buckets_[std::min(static_cast<std::size_t>(s * bucketsPerLength_), buckets_.size() - 1)];
  while (index + 1 < pieces_.size() && pieces_[index + 1].startLength <= s) {
    ++index;
  }
  const Piece& piece = pieces_[index];
  const double target = s - piece.startLength;
  const double tolerance = kLookupTolerance * length_;
  // Newton's method on s(x) = target with a second-order correction, kept inside the bracket
  // [low, high] that holds the root (s rises over the piece), bisecting when a step leaves it.
  double low = -1.0;
  double high = 1.0;
  double x = piece.length > 0.0 ? std::min(1.0, -1.0 + 2.0 * target / piece.length) : -1.0;
  for (int step = 0; step < kMaxLookupSteps; ++step) {
    const double* c = piece.c;
    double value = c[kCoefficients - 1];
    double first = 0.0;
    double halfSecond = 0.0;
    for (int j = kCoefficients - 2; j >= 0; --j) {
      halfSecond = halfSecond * x + first;
      first = first * x + value;
      value = value * x + c[j];
    }
    const double error = value - target;
    if (std::abs(error) <= tolerance) {
      break;
    }
    (error < 0.0 ? low : high) = x;
    const double newton = error / first;
    double next = x - newton * (1.0 + halfSecond * newton / first);
    if (!(first > 0.0) || !(next > low && next < high)) {
      next = 0.5 * (low + high);
    }
    if (next == x) {
      break;
    }
    x = next;
  }
  return {piece.center + piece.halfWidth * x, piece.span};
}

}  // namespace host
