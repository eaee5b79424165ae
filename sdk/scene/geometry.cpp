#include "sdk/scene/geometry.h"

#include "host/scene/scene.h"
#include "host/sdk_access.h"

namespace XSI {
namespace {

const host::NurbsCurve* CurveOf(const CRef& ref) {
  const auto* item = host::ItemAs<host::CurveItem>(ref, host::ItemKind::kCurve);
  return item != nullptr ? &item->Curve() : nullptr;
}

MATH::CVector3 ToVector(const host::Point3& point) {
  return MATH::CVector3(point.x, point.y, point.z);
}

}  // namespace

// On failure the outputs are set to zero, so that a caller never reads what it did not set.
CStatus NurbsCurve::GetLength(double& length) const {
  length = 0.0;
  const host::NurbsCurve* curve = CurveOf(ref_);
  if (curve == nullptr || host::IsRefused("NurbsCurve::GetLength")) {
    return CStatus::Fail;
  }
  length = curve->GetLength();
  return CStatus::OK;
}

CStatus NurbsCurve::EvaluatePositionFromPercentage(double percentage, MATH::CVector3& position,
                                                   MATH::CVector3& tangent, MATH::CVector3& normal,
                                                   MATH::CVector3& binormal) const {
  const host::NurbsCurve* curve = CurveOf(ref_);
  if (curve == nullptr || host::IsRefused("NurbsCurve::EvaluatePositionFromPercentage")) {
    position = tangent = normal = binormal = MATH::CVector3();
    return CStatus::Fail;
  }
  const host::CurveFrame frame = curve->EvaluatePositionFromPercentage(percentage);
  position = ToVector(frame.position);
  tangent = ToVector(frame.tangent);
  normal = ToVector(frame.normal);
  binormal = ToVector(frame.binormal);
  return CStatus::OK;
}

CRefArray NurbsCurveList::GetCurves() const {
  const auto* primitive = host::ItemAs<host::Primitive>(ref_, host::ItemKind::kPrimitive);
  if (primitive == nullptr || host::IsRefused("NurbsCurveList::GetCurves")) {
    return CRefArray();
  }
  CRefArray curves;
  for (int i = 0; i < primitive->CurveCount(); ++i) {
    host::RefAccess::Append(curves, primitive->Curve(i));
  }
  return curves;
}

// A primitive's geometry does not change with time in this host; the geometry is the primitive.
Geometry Primitive::GetGeometry(double /*time*/) const {
  if (host::ItemAs<host::Primitive>(ref_, host::ItemKind::kPrimitive) == nullptr ||
      host::IsRefused("Primitive::GetGeometry")) {
    return Geometry();
  }
  return Geometry(ref_);
}

}  // namespace XSI
