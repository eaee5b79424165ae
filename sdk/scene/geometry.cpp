#include "sdk/scene/geometry.h"

#include "host/scene/scene.h"
#include "host/sdk_access.h"

namespace XSI {
namespace {

const host::NurbsCurve* CurveOf(const CRef& ref) {
  const auto* item = host::ItemAs<host::CurveItem>(ref, host::ItemKind::kCurve);
  return item != nullptr ? &item->Curve() : nullptr;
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

NurbsCurve::Derivatives NurbsCurve::DerivativesFromPercentage(double percentage) const {
  Derivatives at{};
  at.status = CStatus::Fail;
  const host::NurbsCurve* curve = CurveOf(ref_);
  if (curve == nullptr || host::IsRefused("NurbsCurve::EvaluatePositionFromPercentage")) {
    return at;
  }
  const host::CurveDerivatives d = curve->DerivativesFromPercentage(percentage);
  at.position[0] = d.position.x;
  at.position[1] = d.position.y;
  at.position[2] = d.position.z;
  at.first[0] = d.firstDerivative.x;
  at.first[1] = d.firstDerivative.y;
  at.first[2] = d.firstDerivative.z;
  at.second[0] = d.secondDerivative.x;
  at.second[1] = d.secondDerivative.y;
  at.second[2] = d.secondDerivative.z;
  at.vanishingSpeed = curve->VanishingSpeed();
  at.vanishingBend = curve->VanishingBend();
  at.status = CStatus::OK;
  return at;
}

NurbsCurve::Place NurbsCurve::PlaceFromPercentage(double percentage) const {
  const host::NurbsCurve* curve = CurveOf(ref_);
  if (curve == nullptr || host::IsRefused("NurbsCurve::EvaluatePositionFromPercentage")) {
    return {nullptr, 0.0, 0, CStatus::Fail};
  }
  const host::ArcLengthTable::Place place = curve->PlaceFromPercentage(percentage);
  return {curve, place.parameter, place.span, CStatus::OK};
}

NurbsCurve::Point NurbsCurve::PointAt(const Place& place) {
  const auto* curve = static_cast<const host::NurbsCurve*>(place.curve);
  if (curve == nullptr) {
    return {};
  }
  const host::Point3 p = curve->PositionOnSpan(place.parameter, place.span);
  return {{p.x, p.y, p.z}};
}

NurbsCurve::Speed NurbsCurve::SpeedAt(const Place& place) {
  const auto* curve = static_cast<const host::NurbsCurve*>(place.curve);
  if (curve == nullptr) {
    return {};
  }
  const host::Point3 d = curve->FirstDerivativeOnSpan(place.parameter, place.span);
  return {{d.x, d.y, d.z}, curve->VanishingSpeed()};
}

NurbsCurve::Bend NurbsCurve::BendAt(const Place& place) {
  const auto* curve = static_cast<const host::NurbsCurve*>(place.curve);
  if (curve == nullptr) {
    return {};
  }
  const host::Point3 d = curve->EvaluateOnSpan(place.parameter, place.span).secondDerivative;
  return {{d.x, d.y, d.z}, curve->VanishingBend()};
}

// The curve evaluation is inline in the header; this library keeps a copy of it too, so that a
// plug-in built against an earlier header, where it was out of line, still finds it here.
[[gnu::used]] constexpr auto kOutOfLineEvaluation = &NurbsCurve::EvaluatePositionFromPercentage;

// One array returned from every path, so that it is made in the caller's place, not copied there.
CRefArray NurbsCurveList::GetCurves() const {
  CRefArray curves;
  const auto* primitive = host::ItemAs<host::Primitive>(ref_, host::ItemKind::kPrimitive);
  if (primitive != nullptr && !host::IsRefused("NurbsCurveList::GetCurves")) {
    for (int i = 0; i < primitive->CurveCount(); ++i) {
      host::RefAccess::Append(curves, primitive->Curve(i));
    }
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
