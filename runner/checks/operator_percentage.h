#pragma once
// Where a vertebra operator puts its vertebra along the curve, as it finds the place itself: from
// its own Percentage and ID and the spine settings of the property set it reads.
#include "host/scene/operator.h"
#include "spine/release.h"

namespace runner {

// The percentage at which vertebra operator `op` puts its vertebra (the vertebra placement's
// first step, by the arithmetic of `release`); not a number when the operator lacks one of the
// parameters or the settings that place it.
double OperatorPercentage(const host::Operator& op, spine::Release release);

}  // namespace runner
