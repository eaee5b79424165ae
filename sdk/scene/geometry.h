#pragma once
// Geometry of curve objects: primitives, curve lists, NURBS curves.
#include "sdk/math/frenet_frame.h"
#include "sdk/math/vector3.h"
#include "sdk/scene/base.h"

namespace XSI {

/// A NURBS curve of a curve list. Percentages measure arc length from the curve's start (0) to
/// its end (100).
class NurbsCurve : public SIObject {
 public:
  NurbsCurve() = default;
  /// The facade of the item `ref` names; of no item when it names another kind.
  NurbsCurve(const CRef& ref) : SIObject(ref) {}  // NOLINT

  /// Stores the curve's arc length in scene units in `length`.
  CStatus GetLength(double& length) const;
  /// Evaluates the curve at `percentage` of its length (clamped to 0..100): the position, the unit
  /// tangent, the normal and the binormal, all in the curve object's own space. On failure all four
  /// are zero.
  /// Inline: the host finds the place and gives the point and the derivatives there by separate
  /// calls free of effects, and the frame is made here, so that a caller who reads only the
  /// position or the tangent pays for no more.
  CStatus EvaluatePositionFromPercentage(double percentage, MATH::CVector3& position,
                                         MATH::CVector3& tangent, MATH::CVector3& normal,
                                         MATH::CVector3& binormal) const {
    const Place place = PlaceFromPercentage(percentage);
    const Point at = PointAt(place);
    const Speed speed = SpeedAt(place);
    const Bend bend = BendAt(place);
    const MATH::detail::FrenetVectors frame = MATH::detail::FrenetFrame(
        speed.first, bend.second, speed.vanishingSpeed, bend.vanishingBend);
    const double* t = frame.tangent;
    const double* n = frame.normal;
    const double* b = frame.binormal;
    position.Set(at.position[0], at.position[1], at.position[2]);
    tangent.Set(t[0], t[1], t[2]);
    normal.Set(n[0], n[1], n[2]);
    binormal.Set(b[0], b[1], b[2]);
    return place.status;
  }

 private:
  // A place along the curve: the host's curve (null on failure), its parameter and knot span.
  struct Place {
    const void* curve;
    double parameter;
    int span;
    CStatus status;
  };
  // The point at a place; zero for a place of no curve.
  struct Point {
    double position[3];
  };
  // The first derivative with respect to the curve's parameter at a place, with the curve's
  // threshold of the speed in MATH::detail::FrenetFrame; all zero for a place of no curve.
  struct Speed {
    double first[3];
    double vanishingSpeed;
  };
  // As Speed, for the second derivative and the threshold of the bend.
  struct Bend {
    double second[3];
    double vanishingBend;
  };
  Place PlaceFromPercentage(double percentage) const;
  // Free of effects (they read the curve, which no one changes during the caller's evaluation),
  // so that a compiler drops the call whose result goes unused.
  [[gnu::pure]] static Point PointAt(const Place& place);
  [[gnu::pure]] static Speed SpeedAt(const Place& place);
  [[gnu::pure]] static Bend BendAt(const Place& place);

  // The point and its first two derivatives with respect to the curve's parameter, with the
  // curve's thresholds of MATH::detail::FrenetFrame; all zero on failure. What an earlier header's
  // EvaluatePositionFromPercentage calls; kept for plug-ins built against it.
  struct Derivatives {
    double position[3];
    double first[3];
    double second[3];
    double vanishingSpeed;
    double vanishingBend;
    CStatus status;
  };
  Derivatives DerivativesFromPercentage(double percentage) const;
};

/// The curves of a curve object's primitive, in their order.
class NurbsCurveList : public CBase {
 public:
  NurbsCurveList() = default;
  /// The facade of the item `ref` names; of no item when it names another kind.
  NurbsCurveList(const CRef& ref) : CBase(ref) {}  // NOLINT

  /// References to the list's NURBS curves; empty for an invalid facade.
  CRefArray GetCurves() const;
};

/// A primitive's geometry at one time; convertible to the list of curves it holds.
class Geometry : public CBase {
 public:
  Geometry() = default;
  /// The facade of the item `ref` names; of no item when it names another kind.
  Geometry(const CRef& ref) : CBase(ref) {}  // NOLINT

  /// The geometry's curves, for a curve object's geometry; of no item otherwise.
  operator NurbsCurveList() const { return NurbsCurveList(ref_); }  // NOLINT
};

/// The primitive of a scene object (for a curve object, "<object>.crvlist").
class Primitive : public ProjectItem {
 public:
  Primitive() = default;
  /// The facade of the item `ref` names; of no item when it names another kind.
  Primitive(const CRef& ref) : ProjectItem(ref) {}  // NOLINT

  /// The geometry at `time` (the largest double means the current frame).
  Geometry GetGeometry(double time) const;
};

}  // namespace XSI
