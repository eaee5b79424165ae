#include "host/curves/arc_length_polynomials.h"

#include <algorithm>
#include <cmath>

#include "host/curves/gauss_legendre.h"
#include "host/curves/nurbs_curve.h"

namespace host {
namespace {

constexpr int kNodes = 10;
constexpr int kCoefficients = kNodes + 1;
// The halves are kept when the piece twice as long agrees with them to this share of the length.
constexpr double kAgreement = 1e-10;
// A lookup stops when its arc length is this share of the length from the one asked for.
constexpr double kLookupTolerance = 1e-14;
constexpr int kMaxDepth = 40;
constexpr std::size_t kMaxPieces = 1 << 14;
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

}  // namespace

// Builds the pieces span by span, halving a piece until it agrees with its halves.
class ArcLengthPolynomialsBuilder {
 public:
  using Piece = ArcLengthPolynomials::Piece;

  ArcLengthPolynomialsBuilder(const NurbsCurve& curve, std::vector<Piece>& pieces)
      : curve_(curve), pieces_(pieces) {}

  // A piece's polynomial, with the length of the polygon through the curve's points at its ends
  // and nodes: never longer than the curve, so a polynomial shorter than it missed motion between
  // the nodes (an uneven parametrisation).
  struct Sampled {
    Piece piece;
    double polygon;
  };

  // The polynomial of the piece from a to b of knot span `span`, from the speed at its nodes;
  // atA and atB are the curve's points at a and b. Speeds below the vanishing speed count as
  // standing still, as for the curve's length.
  Sampled Sample(int span, double a, double b, const Point3& atA, const Point3& atB) const {
    Sampled sampled{};
    Piece& piece = sampled.piece;
    piece.center = 0.5 * (a + b);
    piece.halfWidth = 0.5 * (b - a);
    piece.span = span;
    double speeds[kNodes];
    Point3 previous = atA;
    for (int i = 0; i < kNodes; ++i) {
      const double u = piece.center + piece.halfWidth * kNodesAscending.x[i];
      Point3 position;
      const double speed = Length(curve_.FirstDerivativeOnSpan(u, span, position));
      speeds[i] = speed > curve_.VanishingSpeed() ? speed : 0.0;
      sampled.polygon += Length(position - previous);
      previous = position;
    }
    sampled.polygon += Length(atB - previous);
    for (int j = 0; j < kCoefficients; ++j) {
      double sum = 0.0;
      for (int i = 0; i < kNodes; ++i) {
        sum += kIntegralMatrix.m[j][i] * speeds[i];
      }
      piece.c[j] = piece.halfWidth * sum;
    }
    piece.length = ArcLengthOnPiece(piece.c, 1.0);
    return sampled;
  }

  Point3 PositionAt(int span, double u) const {
    Point3 position;
    curve_.FirstDerivativeOnSpan(u, span, position);
    return position;
  }

  // Stores the halves of `whole` (from a to b) once `whole` agrees with them and neither is
  // shorter than its polygon, else halves them.
  void Refine(const Piece& whole, double a, double b, const Point3& atA, const Point3& atB,
              double tolerance, int depth) {
    const double mid = 0.5 * (a + b);
    const Point3 atMid = PositionAt(whole.span, mid);
    const Sampled left = Sample(whole.span, a, mid, atA, atMid);
    const Sampled right = Sample(whole.span, mid, b, atMid, atB);
    const Piece& l = left.piece;
    const Piece& r = right.piece;
    const double checks[4][2] = {
        {ArcLengthOnPiece(whole.c, -0.5), ArcLengthOnPiece(l.c, 0.0)},
        {ArcLengthOnPiece(whole.c, 0.0), l.length},
        {ArcLengthOnPiece(whole.c, 0.5), l.length + ArcLengthOnPiece(r.c, 0.0)},
        {whole.length, l.length + r.length}};
    bool agree = true;
    for (const auto& check : checks) {
      agree = agree && std::abs(check[0] - check[1]) <= tolerance;
    }
    const double polygonSlack = tolerance + 2.0 * (kNodes + 1) * curve_.PositionRounding();
    agree = agree && l.length >= left.polygon - polygonSlack &&
            r.length >= right.polygon - polygonSlack;
    if (agree || depth >= kMaxDepth || pieces_.size() + 2 > kMaxPieces) {
      Store(l);
      Store(r);
      return;
    }
    Refine(l, a, mid, atA, atMid, tolerance, depth + 1);
    Refine(r, mid, b, atMid, atB, tolerance, depth + 1);
  }

 private:
  void Store(Piece piece) {
    piece.startLength = total_;
    total_ += piece.length;
    pieces_.push_back(piece);
  }

  const NurbsCurve& curve_;
  std::vector<Piece>& pieces_;
  double total_ = 0.0;
};

ArcLengthPolynomials::ArcLengthPolynomials(const NurbsCurve& curve)
    : startParameter_(curve.StartParameter()), endParameter_(curve.EndParameter()) {
  const std::vector<KnotSpan> spans = KnotSpans(curve);
  firstSpan_ = spans.front().index;
  lastSpan_ = spans.back().index;
  ArcLengthPolynomialsBuilder builder(curve, pieces_);
  std::vector<ArcLengthPolynomialsBuilder::Sampled> wholes;
  std::vector<Point3> ends;
  // The tolerance is a share of the larger of the estimate and the polygon, which a crowded
  // parametrisation cannot fool.
  double estimate = 0.0;
  double polygon = 0.0;
  for (const KnotSpan& span : spans) {
    ends.push_back(builder.PositionAt(span.index, span.start));
    ends.push_back(builder.PositionAt(span.index, span.end));
    wholes.push_back(
        builder.Sample(span.index, span.start, span.end, ends[ends.size() - 2], ends.back()));
    estimate += wholes.back().piece.length;
    polygon += wholes.back().polygon;
  }
  const double tolerance = kAgreement * std::max(estimate, polygon);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    builder.Refine(wholes[i].piece, spans[i].start, spans[i].end, ends[2 * i], ends[2 * i + 1],
                   tolerance, 0);
  }
  length_ = pieces_.back().startLength + pieces_.back().length;
  lengthPerPercent_ = length_ / 100.0;

  const std::size_t count = pieces_.size();
  buckets_.assign(count, 0);
  if (length_ > 0.0) {
    bucketsPerLength_ = static_cast<double>(count) / length_;
    std::size_t piece = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const double s = static_cast<double>(k) / bucketsPerLength_;
      while (piece + 1 < count && pieces_[piece + 1].startLength <= s) {
        ++piece;
      }
      buckets_[k] = static_cast<std::uint32_t>(piece);
    }
  }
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
