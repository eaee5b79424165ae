#include "sdk/scene/geometry.h"

#if defined(__SSE2__) && defined(__GNUC__)
#include <emmintrin.h>
#endif

#include "host/scene/scene.h"
#include "host/sdk_access.h"

namespace XSI {
namespace {

const host::NurbsCurve* CurveOf(const CRef& ref) {
  const auto* item = host::ItemAs<host::CurveItem>(ref, host::ItemKind::kCurve);
  return item != nullptr ? &item->Curve() : nullptr;
}

// Reads the point component by component, as the curve wrote it, and writes the vector as a
// caller's copy of it reads it (the first two components in one 16-byte store, then the third):
// a load that spans two stores, or a part of one, waits for them (see host/sicppsdk.cmake).
void Copy(const host::Point3& point, MATH::CVector3& vector) {
#if defined(__SSE2__) && defined(__GNUC__)
  static_assert(sizeof(MATH::CVector3) == 3 * sizeof(double), "x, y, z in a row");
  double x = point.x;
  // Opaque to the compiler, so that it cannot merge the two loads back into one.
  asm("" : "+x"(x));
  _mm_storeu_pd(reinterpret_cast<double*>(&vector), _mm_set_pd(point.y, x));
  vector.PutZ(point.z);
#else
  vector.Set(point.x, point.y, point.z);
#endif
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
  Copy(frame.position, position);
  Copy(frame.tangent, tangent);
  Copy(frame.normal, normal);
  Copy(frame.binormal, binormal);
  return CStatus::OK;
}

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
