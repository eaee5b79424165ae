#include "runner/outputs/curve_shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace runner {

CurveShapes::CurveShapes(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 2)) {}

double CurveShapes::BlendError(std::size_t k) const {
  const std::vector<float>& before = shapes_[k - 1];
  const std::vector<float>& after = shapes_[k + 1];
  const double s = (places_[k] - places_[k - 1]) / (places_[k + 1] - places_[k - 1]);
  double worst = 0.0;
  for (std::size_t i = 0; i < shapes_[k].size(); ++i) {
    const double blend = (1.0 - s) * before[i] + s * after[i];
    worst = std::max(worst, std::fabs(blend - shapes_[k][i]));
  }
  return worst;
}

void CurveShapes::Add(double at, std::vector<float> shape) {
  shapes_.push_back(std::move(shape));
  places_.push_back(at);
  errors_.push_back(std::numeric_limits<double>::infinity());  // the last shape stays
  if (shapes_.size() >= 3) {
    errors_[shapes_.size() - 2] = BlendError(shapes_.size() - 2);
  }
  if (shapes_.size() <= capacity_) {
    return;
  }
  const auto drop = std::min_element(errors_.begin() + 1, errors_.end() - 1) - errors_.begin();
  const std::size_t k = static_cast<std::size_t>(drop);
  shapes_.erase(shapes_.begin() + drop);
  places_.erase(places_.begin() + drop);
  errors_.erase(errors_.begin() + drop);
  // Only the new neighbours' blends changed.
  for (std::size_t n : {k - 1, k}) {
    if (n >= 1 && n + 1 < shapes_.size()) {
      errors_[n] = BlendError(n);
    }
  }
}

}  // namespace runner
