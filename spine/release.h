#pragma once

namespace spine {

// The two deliverables share these sources and differ only in a few points of arithmetic.
//  - V1_7 (ZelvarSpline, 64-bit host): the vertebra's table position and running sum in single
//    precision, the point transform multiplies by the reciprocal of w, the scale samples carry the
//    curve's scaling, and SlerpDirect hands a NaN dot product to the host slerp.
//  - V1_5 (Zelvar, 32-bit host): that arithmetic in double precision, the point transform divides
//    by w, no curve scaling, SlerpDirect computes NaN weights for a NaN dot product, and the
//    automatic twist angle is also given in degrees for the log.
enum class Release { V1_7, V1_5 };

}  // namespace spine
