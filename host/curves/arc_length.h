#pragma once
// Arc length of a curve: adaptive Gauss-Legendre integration of its speed, and the table that
// turns an arc length back into a curve parameter.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

// Buckets of equal arc length over a curve of `length` cut into `count` pieces, for a lookup
// without a search: bucket k holds the last piece starting at or before arc length
// k / bucketsPerLength, where `startOf(i)` is where piece i starts. Left as they are when the
// length is 0.
template <typename StartOf>
void FillLengthBuckets(std::size_t count, double length, StartOf startOf,
                       std::vector<std::uint32_t>& buckets, double& bucketsPerLength) {
  buckets.assign(count, 0);
  if (length > 0.0) {
    bucketsPerLength = static_cast<double>(count) / length;
    std::size_t piece = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const double s = static_cast<double>(k) / bucketsPerLength;
      while (piece + 1 < count && startOf(piece + 1) <= s) {
        ++piece;
      }
      buckets[k] = static_cast<std::uint32_t>(piece);
    }
  }
}

class NurbsCurve;

// A knot span of positive length, numbered as FindKnotSpan numbers them.
struct KnotSpan {
  int index;
  double start;
  double end;
};

// The knot spans of positive length of `curve`, in order.
std::vector<KnotSpan> KnotSpans(const NurbsCurve& curve);

// The arc length between parameters u0 and u1, by adaptive Gauss-Legendre integration of the
// speed on each knot span between them, to about 1e-13 of the result. The parameters are clamped
// to the curve's range; u1 <= u0 gives 0.
double ArcLengthBetween(const NurbsCurve& curve, double u0, double u1);

// The whole curve's arc length, integrated knot span by knot span, to about 1e-13 of itself.
double CurveLength(const NurbsCurve& curve);

// The inverse of the arc length s(u) over the whole curve, built once from the curve: segments
// in which u(s) is the quintic Hermite interpolant of the end parameters and of du/ds and
// d2u/ds2 there. Segments are halved until the interpolant is within 1e-12 of the length at its
// quarter points and rises throughout, so a lookup needs no correction. Lookups take constant time
// on the whole: an even grid in s, as fine as the segments, points at the segment that holds each
// grid line, and a short forward scan finds the segment of s.
class ArcLengthTable {
 public:
  // `complete`, when given, tells whether every segment was refined to the tolerance: false when
  // the table reached its bound on the number of segments first, and the segments after it may be
  // less accurate.
  explicit ArcLengthTable(const NurbsCurve& curve, bool* complete = nullptr);

  // The total arc length in scene units.
  double Length() const { return length_; }
  // Length() / 100, the arc length of one percent.
  double LengthPerPercent() const { return lengthPerPercent_; }
  // A curve parameter and the knot span that holds it (numbered as FindKnotSpan does), so that
  // the curve can be evaluated there without searching its knots.
  struct Place {
    double parameter;
    int span;
  };
  // The place at arc length s from the start; s is clamped to [0, Length()], not a number gives
  // the start.
  Place PlaceAt(double s) const;
  // Number of Hermite segments, for measuring the table.
  std::size_t SegmentCount() const { return nodes_.size() - 1; }

 private:
  // Segment i runs from nodes_[i] to nodes_[i + 1]; the last node only closes the last segment.
  // u(s) = parameter + c[0] t + ... + c[4] t^5 with t = (s - arcLength) × inverseLength.
  struct Node {
    double arcLength;
    double parameter;
    double inverseLength;
    double c[5];
    int span;  // the knot span of the segment; for the last node, that of the last segment
  };
  static double Interpolate(const Node& start, double endParameter, double s);
  friend class ArcLengthTableBuilder;

  std::vector<Node> nodes_;
  // bucket k holds the segment that contains arc length k / bucketsPerLength_.
  std::vector<std::uint32_t> buckets_;
  double bucketsPerLength_ = 0.0;
  double length_ = 0.0;
  double lengthPerPercent_ = 0.0;
};

}  // namespace host
