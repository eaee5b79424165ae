#pragma once
// Function curves: a value shaped by keys along an abscissa.
#include "sdk/scene/base.h"

namespace XSI {

/// A function curve held by a parameter (a profile of the spine settings).
class FCurve : public CBase {
 public:
  FCurve() = default;
  /// The facade of the item `ref` names; of no item when it names another kind.
  FCurve(const CRef& ref) : CBase(ref) {}  // NOLINT

  /// The curve's value at `x` as a double; the end values hold outside the keys, and a curve
  /// without keys (or an invalid reference) gives 0.
  CValue Eval(double x) const;
};

}  // namespace XSI
