#include "host/curves/fcurve.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace host {
namespace {

bool EarlierTime(const FCurveKey& a, const FCurveKey& b) {
  return a.time < b.time;
}

}  // namespace

bool FCurve::SetKeys(std::vector<FCurveKey> keys) {
  for (const FCurveKey& key : keys) {
    if (!std::isfinite(key.time)) {
      return false;
    }
  }
  // Stability keeps equal times in the order given; without it the loop below could not tell which
  // key came last.
  std::stable_sort(keys.begin(), keys.end(), EarlierTime);
  // Of each run of equal times keep the last key given.
  std::vector<FCurveKey> kept;
  kept.reserve(keys.size());
  for (const FCurveKey& key : keys) {
    if (!kept.empty() && kept.back().time == key.time) {
      kept.back() = key;
    } else {
      kept.push_back(key);
    }
  }
  keys_ = std::move(kept);
  ResolveSlopes();
  return true;
}

bool FCurve::AddKey(const FCurveKey& key) {
  if (!std::isfinite(key.time)) {
    return false;
  }
  const auto place = std::lower_bound(keys_.begin(), keys_.end(), key, EarlierTime);
  if (place != keys_.end() && place->time == key.time) {
    *place = key;
  } else {
    keys_.insert(place, key);
  }
  ResolveSlopes();
  return true;
}

double FCurve::AutomaticSlope(std::size_t index) const {
  if (index == 0 || index + 1 == keys_.size()) {
    return 0.0;
  }
  const FCurveKey& before = keys_[index - 1];
  const FCurveKey& after = keys_[index + 1];
  // Strictly increasing times keep the divisor above zero. Neighbours (0, 0) and (4, 8) give slope
  // 2, whatever this key's own value.
  return (after.value - before.value) / (after.time - before.time);
}

void FCurve::ResolveSlopes() {
  slopes_.resize(keys_.size());
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const FCurveKey& key = keys_[i];
    const bool needsAutomatic = !key.inSlope || !key.outSlope;
    const double automatic = needsAutomatic ? AutomaticSlope(i) : 0.0;
    slopes_[i] = {key.inSlope ? *key.inSlope : automatic, key.outSlope ? *key.outSlope : automatic};
  }
}

double FCurve::Eval(double x) const {
  if (keys_.empty()) {
    return 0.0;
  }
  // Not a number reads as before the first key and gives the first value.
  if (!(x > keys_.front().time)) {
    return keys_.front().value;
  }
  if (x >= keys_.back().time) {
    return keys_.back().value;
  }
  // x lies in exactly one span, keys_[i].time <= x < keys_[i + 1].time. Callers evaluate at
  // increasing abscissae (a spine's samples, its vertebrae in order), so the span found last time,
  // or the one after it, is tried before the keys are searched.
  std::size_t i = searchStart_;
  auto holds = [this, x](std::size_t span) {
    return span + 1 < keys_.size() && keys_[span].time <= x && x < keys_[span + 1].time;
  };
  if (!holds(i)) {
    if (holds(i + 1)) {
      ++i;
    } else {
      const auto next =
          std::upper_bound(keys_.begin(), keys_.end(), x,
                           [](double t, const FCurveKey& key) { return t < key.time; });
      i = static_cast<std::size_t>(next - keys_.begin()) - 1;
    }
    searchStart_ = i;
  }
  const FCurveKey& a = keys_[i];
  const FCurveKey& b = keys_[i + 1];
  const double span = b.time - a.time;
  const double t = (x - a.time) / span;
  switch (a.interpolation) {
    case KeyInterpolation::kConstant:
      return a.value;
    case KeyInterpolation::kLinear:
      return a.value + t * (b.value - a.value);
    case KeyInterpolation::kCubic:
      break;
  }
  const double m0 = span * slopes_[i].out;
  const double m1 = span * slopes_[i + 1].in;
  const double t2 = t * t;
  const double t3 = t2 * t;
  return (2.0 * t3 - 3.0 * t2 + 1.0) * a.value + (t3 - 2.0 * t2 + t) * m0 +
         (3.0 * t2 - 2.0 * t3) * b.value + (t3 - t2) * m1;
}

}  // namespace host
