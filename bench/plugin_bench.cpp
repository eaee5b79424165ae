// One evaluation of a whole spine through the host: the spline operator (31 curve evaluations by
// percentage, 64 profile evaluations, the blob write) and one vertebra operator per vertebra
// (parameter and setting reads, one curve evaluation, the table lookup, the transform write).
#include <benchmark/benchmark.h>

#include <string>

#include "host/host.h"
#include "tests/plugin/spine_rig.h"

namespace {

void EvaluateSpine(benchmark::State& state, const std::string& library) {
  host::HostOptions options;
  options.recordWrites = false;
  host::Host host(options);
  if (!host.LoadPlugin(library).ok) {
    state.SkipWithError("the plug-in library does not load");
    return;
  }
  const int vertebrae = static_cast<int>(state.range(0));
  const rig::SpineScene spine =
      rig::BuildSpineScene(host.GetScene(), vertebrae, rig::ShapedSettings());
  const rig::WiredSpine wired = rig::WireSpine(host, spine);
  wired.spline->SetParameterValue("InitLength", XSI::CValue(14.5));
  // The 1.5 library logs the twist angle on every evaluation; keep the log from growing.
  spine.settings->SetValue("AutomaticTwist", XSI::CValue(false));
  host.Evaluate();  // the operators' Init, and the curve's arc-length table

  for (auto _ : state) {
    const host::EvaluationReport report = host.Evaluate();
    benchmark::DoNotOptimize(report);
  }
  state.counters["vertebrae"] = vertebrae;
  state.counters["time_per_vertebra"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * vertebrae,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

#ifdef ZELVARSPLINE_LIBRARY
void BM_ZelvarSplineEvaluation(benchmark::State& state) {
  EvaluateSpine(state, ZELVARSPLINE_LIBRARY);
}
BENCHMARK(BM_ZelvarSplineEvaluation)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
#endif

#ifdef ZELVAR_LIBRARY
void BM_ZelvarEvaluation(benchmark::State& state) {
  EvaluateSpine(state, ZELVAR_LIBRARY);
}
BENCHMARK(BM_ZelvarEvaluation)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
