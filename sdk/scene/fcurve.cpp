/*
 * Evaluates a host curve for the FCurve facade; failure gives the double 0.0, not an empty value.
 */
#include "sdk/scene/fcurve.h"

#include "host/curves/fcurve.h"
#include "host/scene/scene.h"
#include "host/sdk_access.h"

namespace XSI {

CValue FCurve::Eval(double x) const {
  const auto* item = host::ItemAs<host::FCurveItem>(ref_, host::ItemKind::kFCurve);
  if (item == nullptr || host::IsRefused("FCurve::Eval")) {
    return CValue(0.0);
  }
  return CValue(item->Curve().Eval(x));
}

}  // namespace XSI
