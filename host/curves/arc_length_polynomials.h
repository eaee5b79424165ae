#pragma once
// The arc length of a curve as one polynomial s(u) per piece of each knot span, cheap to build
// again when the curve's points move, inverted by Newton's method at each lookup.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/curves/arc_length.h"

namespace host {

class NurbsCurve;

// On each piece the speed is sampled at the ten Gauss-Legendre nodes; the integral of the
// polynomial through those samples is s(u) there, exact at the piece's end to the rule's accuracy.
// A knot span is one piece when the Legendre series of its speed has fallen far enough that the
// terms its polynomial lacks move s by less than 1e-10 of the curve's length. Otherwise a piece is
// halved until the polynomial of the piece twice as long agrees with its two halves to 1e-10 of
// the length at the halves' ends and middles, and then the halves, of about a thousandth of that
// error, are stored. Either way no piece may be shorter than the polygon through the curve's
// points at its ends and nodes (which no curve is; one that is has missed motion crowded between
// its nodes). A smooth span costs 11 curve evaluations, a refined one at least 32, against several
// hundred for each Hermite segment of ArcLengthTable; a lookup costs two or three polynomial
// evaluations instead of one.
class ArcLengthPolynomials {
 public:
  explicit ArcLengthPolynomials(const NurbsCurve& curve);

  // The total arc length in scene units.
  double Length() const { return length_; }
  // Length() / 100, the arc length of one percent.
  double LengthPerPercent() const { return lengthPerPercent_; }
  // The place at arc length s from the start, within about 1e-11 of the length; s is clamped to
  // [0, Length()], not a number gives the start.
  ArcLengthTable::Place PlaceAt(double s) const;
  // Number of polynomial pieces, for measuring the build.
  std::size_t PieceCount() const { return pieces_.size(); }

 private:
  // The piece covers parameters center ± halfWidth of knot span `span`; with x = (u - center) /
  // halfWidth the arc length from its start is s(x) = c[0] + c[1] x + ... + c[10] x^10, with
  // s(-1) = 0 up to rounding and s(1) = length.
  struct Piece {
    double startLength;
    double length;
    double center;
    double halfWidth;
    double c[11];
    int span;
  };

  std::vector<Piece> pieces_;
  // bucket k holds the piece that contains arc length k / bucketsPerLength_.
  std::vector<std::uint32_t> buckets_;
  double bucketsPerLength_ = 0.0;
  double length_ = 0.0;
  double lengthPerPercent_ = 0.0;
  double startParameter_ = 0.0;
  double endParameter_ = 0.0;
  int firstSpan_ = 0;
  int lastSpan_ = 0;

  friend class ArcLengthPolynomialsBuilder;
};

}  // namespace host
