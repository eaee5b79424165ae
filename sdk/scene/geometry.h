#pragma once
// Geometry of curve objects: primitives, curve lists, NURBS curves.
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
  /// tangent, the normal and the binormal, all in the curve object's own space.
  CStatus EvaluatePositionFromPercentage(double percentage, MATH::CVector3& position,
                                         MATH::CVector3& tangent, MATH::CVector3& normal,
                                         MATH::CVector3& binormal) const;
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
