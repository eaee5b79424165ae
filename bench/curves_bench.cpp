// Curve evaluation by percentage of arc length on a two-turn helix, the table lookup against a
// per-call inversion, the arc length, the builds of the arc-length inverses, and a curve whose
// points move.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/curves/arc_length.h"
#include "host/curves/arc_length_polynomials.h"
#include "host/curves/nurbs_basis.h"
#include "host/curves/nurbs_curve.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A cubic NURBS on 20 control points along a helix of radius 1 that turns twice over height 6.
// `radius` varies it for a curve whose points move.
std::vector<host::ControlPoint> TwoTurnHelixPoints(double radius = 1.0) {
  std::vector<host::ControlPoint> points;
  for (int i = 0; i < 20; ++i) {
    const double angle = i * 4 * kPi / 19;
    points.push_back({{radius * std::cos(angle), radius * std::sin(angle), 0.3 * i}, 1.0});
  }
  return points;
}

host::NurbsCurve TwoTurnHelix() {
  return *host::NurbsCurve::CreateOpenUniform(TwoTurnHelixPoints(), 3).curve;
}

// Percentages scattered over 0..100 so that consecutive lookups land in different segments.
std::vector<double> ScatteredPercentages() {
  std::vector<double> percentages;
  std::uint32_t state = 12345;
  for (int i = 0; i < 1024; ++i) {
    state = state * 1664525u + 1013904223u;
    percentages.push_back(100.0 * (state >> 8) / 16777216.0);
  }
  return percentages;
}

// The percentages one spine frame asks for: 31 samples at k × 100/31 and 32 vertebrae.
std::vector<double> SpineFramePercentages() {
  std::vector<double> percentages;
  for (int k = 1; k <= 31; ++k) {
    percentages.push_back(k * 3.225806451612903);
  }
  for (int v = 0; v < 32; ++v) {
    percentages.push_back(v * 100.0 / 31.0);
  }
  return percentages;
}

// Per-call inversion without a table: Newton's method on s(u) - target, safeguarded by
// bisection, with s(u) = the lengths of the whole spans before u (cached) plus the adaptive
// Gauss-Legendre integral over the rest.
class NewtonInversion {
 public:
  explicit NewtonInversion(const host::NurbsCurve& curve) : curve_(curve) {
    const std::vector<double>& knots = curve.Knots();
    bounds_.assign(knots.begin() + curve.Degree(), knots.end() - curve.Degree());
    bounds_.erase(std::unique(bounds_.begin(), bounds_.end()), bounds_.end());
    prefix_.push_back(0.0);
    for (std::size_t i = 0; i + 1 < bounds_.size(); ++i) {
      prefix_.push_back(prefix_.back() + host::ArcLengthBetween(curve, bounds_[i], bounds_[i + 1]));
    }
  }

  double ParameterFromPercentage(double percentage) const {
    const double target = std::clamp(percentage, 0.0, 100.0) / 100.0 * prefix_.back();
    std::size_t span =
        static_cast<std::size_t>(std::upper_bound(prefix_.begin(), prefix_.end(), target) -
                                 prefix_.begin()) -
        1;
    span = std::min(span, bounds_.size() - 2);
    double low = bounds_[span];
    double high = bounds_[span + 1];
    const double remaining = target - prefix_[span];
    double u = low + (high - low) * remaining / (prefix_[span + 1] - prefix_[span]);
    for (int iteration = 0; iteration < 50; ++iteration) {
      const double error = host::ArcLengthBetween(curve_, bounds_[span], u) - remaining;
      if (std::abs(error) <= 1e-11 * prefix_.back()) {
        break;
      }
      (error < 0 ? low : high) = u;
      const double step = u - error / host::Length(curve_.FirstDerivative(u));
      u = step > low && step < high ? step : 0.5 * (low + high);
    }
    return u;
  }

 private:
  const host::NurbsCurve& curve_;
  std::vector<double> bounds_;
  std::vector<double> prefix_;
};

void BM_EvaluateByPercentage(benchmark::State& state) {
  const host::NurbsCurve curve = TwoTurnHelix();
  const std::vector<double> percentages = ScatteredPercentages();
  curve.GetLength();  // builds the table outside the loop
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(curve.EvaluatePositionFromPercentage(percentages[i]));
    i = (i + 1) & 1023;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateByPercentage);

void BM_ParameterByPercentageTable(benchmark::State& state) {
  const host::NurbsCurve curve = TwoTurnHelix();
  const std::vector<double> percentages = ScatteredPercentages();
  curve.GetLength();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(curve.ParameterFromPercentage(percentages[i]));
    i = (i + 1) & 1023;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParameterByPercentageTable);

void BM_ParameterByPercentageNewton(benchmark::State& state) {
  const host::NurbsCurve curve = TwoTurnHelix();
  const NewtonInversion newton(curve);
  const std::vector<double> percentages = ScatteredPercentages();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(newton.ParameterFromPercentage(percentages[i]));
    i = (i + 1) & 1023;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParameterByPercentageNewton);

// The 63 evaluations by percentage of one frame of a 32-vertebra spine.
void BM_SpineFrameEvaluations(benchmark::State& state) {
  const host::NurbsCurve curve = TwoTurnHelix();
  const std::vector<double> percentages = SpineFramePercentages();
  curve.GetLength();
  for (auto _ : state) {
    for (const double percentage : percentages) {
      benchmark::DoNotOptimize(curve.EvaluatePositionFromPercentage(percentage));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(percentages.size()));
}
BENCHMARK(BM_SpineFrameEvaluations);

void BM_GetLengthCached(benchmark::State& state) {
  const host::NurbsCurve curve = TwoTurnHelix();
  curve.GetLength();
  for (auto _ : state) {
    benchmark::DoNotOptimize(curve.GetLength());
  }
}
BENCHMARK(BM_GetLengthCached);

// The arc length integrated afresh, span by span.
void BM_CurveLengthIntegration(benchmark::State& state) {
  const host::NurbsCurve curve = TwoTurnHelix();
  for (auto _ : state) {
    benchmark::DoNotOptimize(host::CurveLength(curve));
  }
}
BENCHMARK(BM_CurveLengthIntegration)->Unit(benchmark::kMicrosecond);

void BM_BuildArcLengthTable(benchmark::State& state) {
  const host::NurbsCurve curve = TwoTurnHelix();
  std::size_t segments = 0;
  for (auto _ : state) {
    const host::ArcLengthTable table(curve);
    segments = table.SegmentCount();
    benchmark::DoNotOptimize(segments);
  }
  state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(BM_BuildArcLengthTable)->Unit(benchmark::kMicrosecond);

void BM_BuildArcLengthPolynomials(benchmark::State& state) {
  const host::NurbsCurve curve = TwoTurnHelix();
  std::size_t pieces = 0;
  for (auto _ : state) {
    const host::ArcLengthPolynomials polynomials(curve);
    pieces = polynomials.PieceCount();
    benchmark::DoNotOptimize(pieces);
  }
  state.counters["pieces"] = static_cast<double>(pieces);
}
BENCHMARK(BM_BuildArcLengthPolynomials)->Unit(benchmark::kMicrosecond);

// The rebuild after a change of points: the new points (two helices in turn) and the length,
// which builds the arc-length inverse again.
void BM_RebuildAfterPointChange(benchmark::State& state) {
  host::NurbsCurve curve = TwoTurnHelix();
  const std::vector<host::ControlPoint> shapes[2] = {TwoTurnHelixPoints(1.0),
                                                     TwoTurnHelixPoints(1.1)};
  int frame = 0;
  for (auto _ : state) {
    curve.SetControlPoints(shapes[++frame & 1]);
    benchmark::DoNotOptimize(curve.GetLength());
  }
}
BENCHMARK(BM_RebuildAfterPointChange)->Unit(benchmark::kMicrosecond);

// A curve whose points move on every frame: the new points (two helices of different radii in
// turn), then the length and the 63 evaluations of one spine frame.
void BM_MovingPointsFrame(benchmark::State& state) {
  host::NurbsCurve curve = TwoTurnHelix();
  const std::vector<double> percentages = SpineFramePercentages();
  const std::vector<host::ControlPoint> shapes[2] = {TwoTurnHelixPoints(1.0),
                                                     TwoTurnHelixPoints(1.1)};
  int frame = 0;
  for (auto _ : state) {
    curve.SetControlPoints(shapes[++frame & 1]);
    benchmark::DoNotOptimize(curve.GetLength());
    for (const double percentage : percentages) {
      benchmark::DoNotOptimize(curve.EvaluatePositionFromPercentage(percentage));
    }
  }
}
BENCHMARK(BM_MovingPointsFrame)->Unit(benchmark::kMicrosecond);

// The same frame on a curve whose points stay: the evaluations alone, for the ratio.
void BM_StillPointsFrame(benchmark::State& state) {
  const host::NurbsCurve curve = TwoTurnHelix();
  const std::vector<double> percentages = SpineFramePercentages();
  for (auto _ : state) {
    benchmark::DoNotOptimize(curve.GetLength());
    for (const double percentage : percentages) {
      benchmark::DoNotOptimize(curve.EvaluatePositionFromPercentage(percentage));
    }
  }
}
BENCHMARK(BM_StillPointsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
