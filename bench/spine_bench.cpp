#include <benchmark/benchmark.h>

#include "sdk/math/rotation.h"
#include "spine/spline_samples.h"
#include "spine/vertebra.h"

namespace {

using spine::Release;
using XSI::MATH::CRotation;
using XSI::MATH::CVector3;

// A helix about Y, with the circle in its rational form so that an evaluation costs a few
// products and one division rather than a sine and a cosine: u = tan(angle / 2) runs from -1 to 1
// over the curve (half a turn), and the point rises linearly.
struct RationalHelix {
  static double U(double percentage) { return percentage / 50.0 - 1.0; }
  static CVector3 Point(double percentage) {
    const double u = U(percentage), d = 1.0 / (1.0 + u * u);
    return CVector3((1.0 - u * u) * d, 0.1 * percentage, 2.0 * u * d);
  }
  // The derivative with respect to u, up to the positive factor (1 + u^2)^2 / 2.
  static CVector3 Tangent(double percentage) {
    const double u = U(percentage), w = 1.0 + u * u;
    return CVector3(-2.0 * u, 2.5 * w * w, 1.0 - u * u);
  }
};

spine::SplineInputs HelixInputs(bool automaticTwist) {
  spine::SplineInputs inputs;
  inputs.curveLength = 14.0;
  inputs.InitLength = 10.0;
  inputs.curveScaling = CVector3(1.0, 1.5, 1.0);
  CRotation target;
  target.SetFromAxisAngle(CVector3(0.2, 1.0, -0.3), 1.2);
  inputs.targetRotation = target.GetQuaternion();
  inputs.Scale = true;
  inputs.Y_Weight = 0.8;
  inputs.XZ_Weight = 0.6;
  inputs.AutomaticTwist = automaticTwist;
  inputs.ManualTwist = 45.0;
  return inputs;
}

void BM_ComputeSplineSamples(benchmark::State& state) {
  const Release release = state.range(0) == 0 ? Release::V1_7 : Release::V1_5;
  const spine::SplineInputs inputs = HelixInputs(state.range(1) != 0);
  auto tangent = [](double p) { return RationalHelix::Tangent(p); };
  auto profile = [](double) { return 1.0; };
  for (auto _ : state) {
    spine::SplineSamples samples =
        spine::ComputeSplineSamples(inputs, tangent, profile, profile, release);
    benchmark::DoNotOptimize(samples);
  }
}
// Arguments: release (0 = 1.7, 1 = 1.5), automatic twist (0 or 1).
BENCHMARK(BM_ComputeSplineSamples)
    ->ArgNames({"release1_5", "automatic"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1});

void BM_PlaceVertebra(benchmark::State& state) {
  const Release release = state.range(0) == 0 ? Release::V1_7 : Release::V1_5;
  auto tangent = [](double p) { return RationalHelix::Tangent(p); };
  auto profile = [](double x) { return 1.0 - x / 400.0; };
  const spine::SplineSampleTable table =
      spine::ComputeSplineSamples(HelixInputs(false), tangent, profile, profile, release).table;
  auto curve = [](double p) { return RationalHelix::Point(p); };
  XSI::MATH::CTransformation curveTransform;
  curveTransform.SetTranslation(CVector3(1.0, 2.0, 3.0));
  const XSI::MATH::CMatrix4 curveMatrix = curveTransform.GetMatrix4();

  spine::VertebraSettings settings;
  settings.IDControled = state.range(1) != 0;
  settings.DoScaleAlongCurve = true;
  settings.VertebraScale = 0.9;
  settings.VertebraCount = 12;
  settings.ID = 7;
  settings.Percentage = 42.5f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(settings);
    XSI::MATH::CTransformation placed =
        spine::PlaceVertebra(settings, curve, profile, curveMatrix, table, release);
    benchmark::DoNotOptimize(placed);
  }
}
// Arguments: release (0 = 1.7, 1 = 1.5), mode (0 = direct percentage, 1 = ID 7 of 12).
BENCHMARK(BM_PlaceVertebra)
    ->ArgNames({"release1_5", "id_mode"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1});

}  // namespace
