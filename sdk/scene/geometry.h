#pragma once
// Geometry of curve objects: primitives, curve lists, NURBS curves.
#include "sdk/math/frenet_frame.h"
#include "sdk/math/vector3.h"
#include "sdk/scene/base.h"

namespace XSI {

// A NURBS curve of a curve list. Percentages measure arc length from the curve's start (0) to
// its end (100).
class NurbsCurve : public SIObject {
 public:
  NurbsCurve() = default;
  NurbsCurve(const CRef& ref) : SIObject(ref) {}  // NOLINT

  // Stores the curve's arc length in scene units in `length`.
  CStatus GetLength(double& length) const;
  // Evaluates the curve at `percentage` of its length (clamped to 0..100): the position, the unit
  // tangent, the normal and the binormal, all in the curve object's own space. On failure all four
  // are zero.
  // Inline: the host gives the point and its derivatives, and the frame is made here, so that a
  // caller who reads only the position or the tangent does not wait for the rest.
  CStatus EvaluatePositionFromPercentage(double percentage, MATH::CVector3& position,
                                         MATH::CVector3& tangent, MATH::CVector3& normal,
                                         MATH::CVector3& binormal) const {
    const Derivatives at = DerivativesFromPercentage(percentage);
    double t[3], n[3], b[3];
    MATH::detail::FrenetFrame(at.first, at.second, at.vanishingSpeed, at.vanishingBend, t, n, b);
    position.Set(at.position[0], at.position[1], at.position[2]);
    tangent.Set(t[0], t[1], t[2]);
    normal.Set(n[0], n[1], n[2]);
    binormal.Set(b[0], b[1], b[2]);
    return at.status;
  }

 private:
  // The point and its first two derivatives with respect to the curve's parameter, with the
  // curve's thresholds of MATH::detail::FrenetFrame; all zero on failure.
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

// The curves of a curve object's primitive, in their order.
class NurbsCurveList : public CBase {
 public:
  NurbsCurveList() = default;
  NurbsCurveList(const CRef& ref) : CBase(ref) {}  // NOLINT

  // References to the list's NURBS curves; empty for an invalid facade.
  CRefArray GetCurves() const;
};

// A primitive's geometry at one time; convertible to the list of curves it holds.
class Geometry : public CBase {
 public:
  Geometry() = default;
  Geometry(const CRef& ref) : CBase(ref) {}  // NOLINT

  operator NurbsCurveList() const { return NurbsCurveList(ref_); }  // NOLINT
};

// The primitive of a scene object (for a curve object, "<object>.crvlist").
class Primitive : public ProjectItem {
 public:
  Primitive() = default;
  Primitive(const CRef& ref) : ProjectItem(ref) {}  // NOLINT

  // The geometry at `time` (the largest double means the current frame).
  Geometry GetGeometry(double time) const;
};

}  // namespace XSI
