#pragma once
// A moving curve's shapes over a run, kept for morph targets: at most a given number of them, and
// where the curve moves most.
#include <cstddef>
#include <vector>

namespace runner {

// Shapes (each the same number of floats) added in the order of their places `at` (increasing,
// for example frame indices). Past `capacity` shapes, the kept shape that a linear blend of its
// two neighbours (by place) reproduces best is dropped, so that shapes gather where the curve
// moves and a still curve costs one shape at each end. The first and the last shape are always
// kept. Each addition costs one comparison of shapes and a scan of `capacity` numbers.
class CurveShapes {
 public:
  explicit CurveShapes(std::size_t capacity);  // at least 2

  void Add(double at, std::vector<float> shape);
  std::size_t Size() const { return shapes_.size(); }
  const std::vector<float>& Shape(std::size_t k) const { return shapes_[k]; }
  double At(std::size_t k) const { return places_[k]; }

 private:
  // The largest difference between shape k and the blend of its neighbours at its place.
  double BlendError(std::size_t k) const;

  std::size_t capacity_;
  std::vector<std::vector<float>> shapes_;
  std::vector<double> places_;
  std::vector<double> errors_;  // BlendError of each shape between two others
};

}  // namespace runner
