// One evaluation of a whole spine through the host: the spline operator (31 curve evaluations by
// percentage, 64 profile evaluations, the blob write) and one vertebra operator per vertebra
// (parameter and setting reads, one curve evaluation, one profile evaluation, the table lookup,
// the transform write), on a two-turn helix, with the curve still or with its control points
// changed before every evaluation.
//
// In the same program, the sum of its parts: the same work without the host, each part called
// directly on the scene's own curve and function curves with the values the plug-in reads.
//   BM_PartSplineSamples    spine::ComputeSplineSamples, its tangents and profile values given
//   BM_PartPlacements       spine::PlaceVertebra for every vertebra, points and profile given
//   BM_PartCurveEvaluations the 31 + N curve evaluations by percentage and the 64 + N
//                           function-curve evaluations, on the host's curve objects
//   BM_SumOfParts           the three above in one loop body: what the whole is compared with
// The whole evaluation divided by BM_SumOfParts, of the same size and library in the same run,
// is the host's overhead as a ratio (bench/plugin_bench_ratios.py prints it).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/curves/fcurve.h"
#include "host/curves/nurbs_curve.h"
#include "host/host.h"
#include "sdk/math/transformation.h"
#include "spine/spline_samples.h"
#include "spine/vertebra.h"
#include "tests/plugin/spine_rig.h"

namespace {

using XSI::MATH::CTransformation;
using XSI::MATH::CVector3;

// The rig of the benchmark: the helix scene wired through the plug-in's commands, its spline's
// rest length set, the automatic twist off (the 1.5 library logs its angle on every evaluation,
// and the log would grow).
struct SpineRig {
  SpineRig(const std::string& library, int vertebrae, bool recordWrites)
      : host(Options(recordWrites)) {
    if (!host.LoadPlugin(library).ok) {
      return;
    }
    spine = rig::BuildSpineScene(host.GetScene(), vertebrae, rig::ShapedSettings());
    wired = rig::WireSpine(host, spine);
    wired.spline->SetParameterValue("InitLength", XSI::CValue(14.5));
    spine.settings->SetValue("AutomaticTwist", XSI::CValue(false));
    loaded = true;
  }
  static host::HostOptions Options(bool recordWrites) {
    host::HostOptions options;
    options.recordWrites = recordWrites;
    return options;
  }
  host::NurbsCurve& Curve() { return spine.curve->CurvePrimitive()->Curve(0)->Curve(); }

  host::Host host;
  rig::SpineScene spine;
  rig::WiredSpine wired;
  bool loaded = false;
};

// Two sets of control points for the moving curve: the helix as built, and the same with every
// point moved (a wider, taller helix, twisted a little further at each point).
std::vector<host::ControlPoint> MovedPoints(const std::vector<host::ControlPoint>& points) {
  std::vector<host::ControlPoint> moved = points;
  for (std::size_t i = 0; i < moved.size(); ++i) {
    host::Point3& p = moved[i].position;
    const double k = 1.0 + 0.002 * static_cast<double>(i);
    p = {p.x * k - 0.01 * p.z, p.y * 1.05, p.z * k + 0.01 * p.x};
  }
  return moved;
}

void EvaluateSpine(benchmark::State& state, const std::string& library, bool moving) {
  const int vertebrae = static_cast<int>(state.range(0));
  SpineRig rig(library, vertebrae, false);
  if (!rig.loaded) {
    state.SkipWithError("the plug-in library does not load");
    return;
  }
  rig.host.Evaluate();  // the operators' Init, and the curve's arc-length table
  const std::vector<host::ControlPoint> shapes[2] = {rig.Curve().ControlPoints(),
                                                     MovedPoints(rig.Curve().ControlPoints())};
  int next = 1;
  for (auto _ : state) {
    if (moving) {
      // Through the host's API, as an animated curve is changed before a frame is evaluated.
      rig.Curve().SetControlPoints(shapes[next]);
      next ^= 1;
    }
    const host::EvaluationReport report = rig.host.Evaluate();
    benchmark::DoNotOptimize(report);
  }
  state.counters["vertebrae"] = vertebrae;
  state.counters["time_per_vertebra"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * vertebrae,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// ---------------------------------------------------------------------------------------------
// The parts.

// What the plug-in reads from the scene, read once, and the host objects its evaluators call.
struct Parts {
  Parts(const std::string& library, int vertebrae, spine::Release releaseOf)
      : rig(library, vertebrae, true), release(releaseOf) {
    if (!rig.loaded) {
      return;
    }
    const host::PropertySet& settings = *rig.spine.settings;
    auto setting = [&](const char* name) { return settings.FindParameter(name)->Value(); };
    curve = &rig.Curve();
    scaleY = settings.FindParameter("ScaleY")->Curve();
    scaleXZ = settings.FindParameter("ScaleXZ")->Curve();
    scaleAlongCurve = settings.FindParameter("ScaleAlongCurve")->Curve();

    const CTransformation curveTransform = rig.spine.curve->GlobalTransform();
    const CTransformation baseTransform = rig.spine.base->GlobalTransform();
    inputs.curveLength = curve->GetLength();
    inputs.InitLength = static_cast<double>(rig.wired.spline->FindParameter("InitLength")->Value());
    inputs.curveRotation = curveTransform.GetRotationMatrix3();
    if (release == spine::Release::V1_7) {
      inputs.curveScaling = curveTransform.GetScaling();
    }
    inputs.baseRotation = baseTransform.GetRotationQuaternion();
    inputs.baseMatrix = baseTransform.GetRotationMatrix3();
    inputs.targetRotation = rig.spine.target->GlobalTransform().GetRotationQuaternion();
    inputs.Scale = static_cast<bool>(setting("Scale"));
    inputs.Y_Weight = static_cast<double>(setting("Y_Weight"));
    inputs.XZ_Weight = static_cast<double>(setting("XZ_Weight"));
    inputs.AutomaticTwist = static_cast<bool>(setting("AutomaticTwist"));
    inputs.ManualTwist = static_cast<double>(setting("ManualTwist"));
    curveMatrix = curveTransform.GetMatrix4();

    for (host::Operator* op : rig.wired.vertebrae) {
      spine::VertebraSettings v;
      v.Percentage = static_cast<float>(op->FindParameter("Percentage")->Value());
      v.ID = static_cast<int>(op->FindParameter("ID")->Value());
      v.IDControled = static_cast<bool>(setting("IDControled"));
      v.DoScaleAlongCurve = static_cast<bool>(setting("DoScaleAlongCurve"));
      v.VertebraScale = static_cast<double>(setting("VertebraScale"));
      v.VertebraCount = static_cast<int>(setting("VertebraCount"));
      vertebraSettings.push_back(v);
    }
    // The parts are what the plug-in computes only when they use the settings the benchmark's
    // evaluators assume: the stretch on, the direct mode, one profile value per vertebra.
    if (!inputs.Scale || vertebraSettings.empty() || vertebraSettings[0].IDControled ||
        !vertebraSettings[0].DoScaleAlongCurve) {
      return;
    }
    tangents.resize(spine::kSampleCount);
    profiles.resize(2 * spine::kSampleCount);
    points.resize(vertebraSettings.size());
    vertebraProfiles.resize(vertebraSettings.size());
    EvaluateCurves();
    ready = true;
  }

  // The curve evaluations alone: what the plug-in asks of the curve and the function curves.
  void EvaluateCurves() {
    for (int i = 1; i < spine::kSampleCount; ++i) {
      tangents[static_cast<std::size_t>(i)] =
          curve->EvaluatePositionFromPercentage(i * spine::kSampleSpacing).tangent;
    }
    for (int i = 0; i < spine::kSampleCount; ++i) {
      profiles[static_cast<std::size_t>(2 * i)] = scaleY->Eval(i * spine::kSampleSpacing);
      profiles[static_cast<std::size_t>(2 * i + 1)] = scaleXZ->Eval(i * spine::kSampleSpacing);
    }
    for (std::size_t v = 0; v < vertebraSettings.size(); ++v) {
      const float percentage = vertebraSettings[v].Percentage;
      points[v] = curve->EvaluatePositionFromPercentage(percentage).position;
      vertebraProfiles[v] = scaleAlongCurve->Eval(percentage);
    }
  }

  // The spline samples from the tangents and profile values already evaluated, handed out in the
  // order ComputeSplineSamples asks for them.
  spine::SplineSamples SplineSamples() const {
    int tangent = 1;
    int profile = 0;
    auto tangentAt = [&](double) {
      const host::Point3& t = tangents[static_cast<std::size_t>(tangent++)];
      return CVector3(t.x, t.y, t.z);
    };
    auto profileAt = [&](double) { return profiles[static_cast<std::size_t>(profile++)]; };
    return spine::ComputeSplineSamples(inputs, tangentAt, profileAt, profileAt, release);
  }

  // Every vertebra's placement from the points and profile values already evaluated.
  void Place(const spine::SplineSampleTable& table, std::vector<CTransformation>& placed) const {
    for (std::size_t v = 0; v < vertebraSettings.size(); ++v) {
      auto pointAt = [&](double) {
        const host::Point3& p = points[v];
        return CVector3(p.x, p.y, p.z);
      };
      auto profileAt = [&](double) { return vertebraProfiles[v]; };
      placed[v] = spine::PlaceVertebra(vertebraSettings[v], pointAt, profileAt, curveMatrix, table,
                                       release);
    }
  }

  // Whether the parts give, bit for bit, the transforms that the plug-in writes.
  bool MatchPlugin() {
    rig.host.Evaluate();
    std::vector<CTransformation> placed(vertebraSettings.size());
    Place(SplineSamples().table, placed);
    for (std::size_t v = 0; v < placed.size(); ++v) {
      if (rig::HexOf(placed[v]) != rig::HexOf(rig.spine.vertebrae[v]->GlobalTransform())) {
        return false;
      }
    }
    return true;
  }

  SpineRig rig;
  spine::Release release;
  bool ready = false;
  const host::NurbsCurve* curve = nullptr;
  const host::FCurve* scaleY = nullptr;
  const host::FCurve* scaleXZ = nullptr;
  const host::FCurve* scaleAlongCurve = nullptr;
  spine::SplineInputs inputs;
  XSI::MATH::CMatrix4 curveMatrix;
  std::vector<spine::VertebraSettings> vertebraSettings;
  std::vector<host::Point3> tangents;  // index 1 to 31
  std::vector<double> profiles;        // ScaleY, ScaleXZ at each sample in turn
  std::vector<host::Point3> points;
  std::vector<double> vertebraProfiles;
};

enum class Part { kSplineSamples, kPlacements, kCurveEvaluations, kAll };

void RunParts(benchmark::State& state, const std::string& library, spine::Release release,
              Part part) {
  const int vertebrae = static_cast<int>(state.range(0));
  Parts parts(library, vertebrae, release);
  if (!parts.ready) {
    state.SkipWithError("the rig does not load or its settings do not suit the parts");
    return;
  }
  if (!parts.MatchPlugin()) {
    state.SkipWithError("the parts do not give the plug-in's transforms");
    return;
  }
  const spine::SplineSampleTable table = parts.SplineSamples().table;
  std::vector<CTransformation> placed(static_cast<std::size_t>(vertebrae));
  for (auto _ : state) {
    if (part == Part::kCurveEvaluations || part == Part::kAll) {
      parts.EvaluateCurves();
      benchmark::ClobberMemory();
    }
    if (part == Part::kSplineSamples) {
      spine::SplineSamples samples = parts.SplineSamples();
      benchmark::DoNotOptimize(samples);
    }
    if (part == Part::kPlacements) {
      parts.Place(table, placed);
      benchmark::DoNotOptimize(placed.data());
    }
    if (part == Part::kAll) {
      const spine::SplineSamples samples = parts.SplineSamples();
      parts.Place(samples.table, placed);
      benchmark::DoNotOptimize(placed.data());
    }
    benchmark::ClobberMemory();
  }
  state.counters["vertebrae"] = vertebrae;
}

// Vertebra counts: 8, 32, 128 and 512.
void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(8)->Arg(32)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);
}

#define ZELVAR_PLUGIN_BENCHMARKS(Library, path, release)             \
  void BM_##Library##Evaluation(benchmark::State& state) {           \
    EvaluateSpine(state, path, false);                               \
  }                                                                  \
  BENCHMARK(BM_##Library##Evaluation)->Apply(Sizes);                 \
  void BM_##Library##MovingCurve(benchmark::State& state) {          \
    EvaluateSpine(state, path, true);                                \
  }                                                                  \
  BENCHMARK(BM_##Library##MovingCurve)->Apply(Sizes);                \
  void BM_##Library##PartSplineSamples(benchmark::State& state) {    \
    RunParts(state, path, release, Part::kSplineSamples);            \
  }                                                                  \
  BENCHMARK(BM_##Library##PartSplineSamples)->Apply(Sizes);          \
  void BM_##Library##PartPlacements(benchmark::State& state) {       \
    RunParts(state, path, release, Part::kPlacements);               \
  }                                                                  \
  BENCHMARK(BM_##Library##PartPlacements)->Apply(Sizes);             \
  void BM_##Library##PartCurveEvaluations(benchmark::State& state) { \
    RunParts(state, path, release, Part::kCurveEvaluations);         \
  }                                                                  \
  BENCHMARK(BM_##Library##PartCurveEvaluations)->Apply(Sizes);       \
  void BM_##Library##SumOfParts(benchmark::State& state) {           \
    RunParts(state, path, release, Part::kAll);                      \
  }                                                                  \
  BENCHMARK(BM_##Library##SumOfParts)->Apply(Sizes);

#ifdef ZELVARSPLINE_LIBRARY
ZELVAR_PLUGIN_BENCHMARKS(ZelvarSpline, ZELVARSPLINE_LIBRARY, spine::Release::V1_7)
#endif

#ifdef ZELVAR_LIBRARY
ZELVAR_PLUGIN_BENCHMARKS(Zelvar, ZELVAR_LIBRARY, spine::Release::V1_5)
#endif

}  // namespace
