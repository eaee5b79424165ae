#include "runner/outputs/euler_filter.h"

#include <cmath>
#include <cstdint>

namespace runner {
namespace {

// std::round, bit for bit (the sign of a zero too), without its library call: below 2^52 in
// magnitude the conversion to an integer drops the fraction exactly, and the difference is it.
double RoundHalfAway(double x) {
  constexpr double kNoFractionBits = 4503599627370496.0;  // 2^52: every double above is whole
  if (!(std::fabs(x) < kNoFractionBits)) {
    return std::round(x);
  }
  const double whole = std::copysign(static_cast<double>(static_cast<std::int64_t>(x)), x);
  return std::fabs(x - whole) >= 0.5 ? whole + std::copysign(1.0, x) : whole;
}

// `angle` plus the whole turns that bring it nearest `reference`.
double NearestTurn(double angle, double reference) {
  return angle + 360.0 * RoundHalfAway((reference - angle) / 360.0);
}

Vector3 NearestTurns(const Vector3& angles, const Vector3& reference) {
  return {NearestTurn(angles[0], reference[0]), NearestTurn(angles[1], reference[1]),
          NearestTurn(angles[2], reference[2])};
}

double SquaredDistance(const Vector3& a, const Vector3& b) {
  return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
         (a[2] - b[2]) * (a[2] - b[2]);
}

bool Finite(const Vector3& v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

}  // namespace

Vector3 NearestEquivalentEuler(const Vector3& angles, const Vector3& reference) {
  if (!Finite(angles) || !Finite(reference)) {
    return angles;
  }
  const Vector3 same = NearestTurns(angles, reference);
  const Vector3 other =
      NearestTurns({angles[0] + 180.0, 180.0 - angles[1], angles[2] + 180.0}, reference);
  return SquaredDistance(other, reference) < SquaredDistance(same, reference) ? other : same;
}

const std::vector<Vector3>& EulerFilter::Filter(const FrameReport& frame) {
  std::vector<Vector3>& filtered = filtered_;
  filtered.clear();
  for (const VertebraPose& pose : frame.vertebrae) {
    filtered.push_back(pose.rotationDegrees);
  }
  for (const std::vector<std::size_t>& chain : chains_.Of(frame.vertebrae)) {
    const Vector3* reference = nullptr;
    for (std::size_t index : chain) {
      if (reference == nullptr && index < previous_.size() && previousWritten_[index] &&
          previousNames_[index] == frame.vertebrae[index].name) {
        reference = &previous_[index];
      }
      if (reference != nullptr) {
        filtered[index] = NearestEquivalentEuler(filtered[index], *reference);
      }
      reference = &filtered[index];
    }
  }
  // A rig's names stay from frame to frame, so only those that changed are copied.
  previousNames_.resize(frame.vertebrae.size());
  previousWritten_.resize(frame.vertebrae.size());
  for (std::size_t i = 0; i < frame.vertebrae.size(); ++i) {
    AssignIfChanged(previousNames_[i], frame.vertebrae[i].name);
    previousWritten_[i] = frame.vertebrae[i].written;
  }
  previous_.swap(filtered_);
  return previous_;
}

}  // namespace runner
