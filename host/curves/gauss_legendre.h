#pragma once
// The ten-point Gauss-Legendre rule on [-1, 1], which the arc length integrates with.
#include <array>

namespace host {

// The positive abscissas of the rule, ascending; each has its mirror image -x with the same weight.
constexpr std::array<double, 5> kGaussAbscissas = {
    0.1488743389816312108848260, 0.4333953941292471907992659, 0.6794095682990244062343274,
    0.8650633666889845107320967, 0.9739065285171717200779640};
constexpr std::array<double, 5> kGaussWeights = {
    0.2955242247147528701738930, 0.2692667193099963550912269, 0.2190863625159820439955349,
    0.1494513491505805931457763, 0.0666713443086881375935688};

}  // namespace host
