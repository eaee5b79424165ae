#pragma once
// Where things sit along a curve object's curve, in world space.
#include <limits>
#include <vector>

#include "host/curves/nurbs_curve.h"
#include "runner/rig_report.h"
#include "sdk/math/matrix4.h"
#include "spine/function_ref.h"

namespace runner {

// A point of the curve's own space carried into world space by the curve object's 4x4 matrix
// (row vector times matrix, then the homogeneous divide).
Vector3 ToWorld(const host::Point3& point, const XSI::MATH::CMatrix4& matrix);

// `count` (at least 2) points of the curve at even percentages from 0 to 100, in world space.
std::vector<Vector3> SampleCurve(const host::NurbsCurve& curve, const XSI::MATH::CMatrix4& matrix,
                                 int count);

// A curve object's curve as it stands in one frame, carried into world space and sampled once, so
// that the places of many vertebrae are measured against one sampling. The samples lie at even
// percentages of the curve's arc length (a few per knot span, more where the curve bends), each
// with the curve's direction there; between two samples the curve strays from their chord by at
// most a known distance, which tells which stretches can hold the nearest point. `curve` must
// outlive the WorldCurve and keep its control points while it is used.
// A place found on a curve: its percentage (0 to 100) and the curve's direction there, a unit
// vector in world space (zero where the curve stands still or there is no place).
struct CurvePlace {
  double percentage = 0.0;
  Vector3 direction{};
  // Whether passes as near as each other were told apart by the intended percentage, the
  // direction or the hint. Otherwise the place depends on the position and the hint alone, and
  // the same curve gives the same place for the same two again.
  bool tiesAsked = false;
};

// What NearestPlace asks only where passes are as near, so that a caller works them out only then:
// the intended percentage (not a number for none) and the direction.
struct PlaceTieBreaks {
  spine::FunctionRef<double()> intended;
  spine::FunctionRef<Vector3()> direction;
};

class WorldCurve {
 public:
  WorldCurve(const host::NurbsCurve& curve, const XSI::MATH::CMatrix4& matrix);

  // The curve's place nearest to the world-space `position`: its percentage (0 to 100), within
  // about 1e-10 percent, and the curve's direction there. A position on the curve gives its own
  // percentage, the curve's ends exactly 0 and 100; off the curve, the nearest point's. Where the
  // curve passes as near more than once (the start and end of a closed curve, a crossing), the
  // pass nearest the percentage that `ties.intended` gives (where the vertebra's operator meant to
  // put it; passed over when not a number) wins; then the pass whose direction is nearest
  // `ties.direction` (a vertebra's Y axis, which the rig turns along the curve; need not be of unit
  // length); where the passes run alike, the one nearest the percentage `hint`, which also starts
  // the search. `ties` is asked only then.
  CurvePlace NearestPlace(const Vector3& position, double hint, const PlaceTieBreaks& ties) const;
  // The percentage of NearestPlace, with no intended percentage and the direction given.
  double NearestPercentage(const Vector3& position, const Vector3& direction = {},
                           double hint = 0.0) const {
    auto noIntent = [] { return std::numeric_limits<double>::quiet_NaN(); };
    auto given = [&direction] { return direction; };
    return NearestPlace(position, hint, PlaceTieBreaks{noIntent, given}).percentage;
  }

 private:
  // A place on the curve in world space, with the derivatives of the world position by the arc
  // length of the curve's own space.
  struct Place {
    double percentage = 0.0;
    Vector3 local{};  // in the curve's own space
    Vector3 position{};
    Vector3 velocity{};      // zero where the curve stands still
    Vector3 acceleration{};  // zero where the curve stands still
  };
  Place PlaceAt(double arcLength) const;
  void Subdivide(const Place& start, const Place& end, int depth);
  // Where between samples `a` and `b` (0 to 1) the nearest point to `position` lies by a polynomial
  // model of the curve there, starting from `along`.
  double HermiteSeed(const Place& a, const Place& b, const Vector3& position, double along) const;
  // The place of a local minimum of the distance between the arc lengths of samples `segment`
  // and `segment` + 1, where the distance falls at the first and rises at the second.
  Place Refine(std::size_t segment, const Vector3& position, double seed) const;

  const host::NurbsCurve& curve_;
  XSI::MATH::CMatrix4 matrix_;
  double length_ = 0.0;         // arc length in the curve's own space
  double worldSize_ = 0.0;      // length of the world-space polyline through the samples
  std::vector<Place> samples_;  // start to end, the first at 0 and the last at length_
  std::vector<double> strays_;  // per segment, how far the curve may stray from its chord
  // Runs of consecutive segments, each within a ball: a position farther from a ball than the
  // nearest point found so far has no nearer point in its run, whose samples are then skipped.
  struct Run {
    std::size_t first = 0;  // the run's first sample; it ends at the next run's first
    Vector3 center{};
    double radius = 0.0;
  };
  std::vector<Run> runs_;
};

// The nearest percentage of `position` on one curve, for a single measurement (see WorldCurve).
double NearestCurvePercentage(const host::NurbsCurve& curve, const XSI::MATH::CMatrix4& matrix,
                              const Vector3& position);

}  // namespace runner
