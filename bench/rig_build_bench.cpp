// The cost of building a rig as its vertebrae grow in number: the scene built in the host, the
// plug-in loaded, its commands run (a spline operator and one vertebra operator a vertebra) and
// the first frame evaluated, which is where the host orders the operators.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "runner/run/rig_run.h"
#include "runner/scene/scene_reader.h"

namespace {

// A straight spine of `vertebrae` vertebrae placed by percentage along a still cubic curve, each
// vertebra's object and command written out (the short form "vertebrae" holds at most 1000).
std::string SpineScene(int vertebrae) {
  std::string objects = R"({"name": "rig"}, {"name": "base"}, )"
                        R"({"name": "target", "translation": [0, 18, 0]})";
  std::string commands = R"({
      "command": "ApplyZelvarSpline",
      "arguments": ["rig.SplineBlob", "spine.crvlist", "spine.kine.global", "base.kine.global",
                    "target.kine.global", "rig.SpineProperties"],
      "parameters": {"InitLength": 18.0}
    })";
  for (int i = 0; i < vertebrae; ++i) {
    const std::string name = "v" + std::to_string(i);
    const double percentage = vertebrae > 1 ? 100.0 * i / (vertebrae - 1) : 0.0;
    objects += R"(, {"name": ")" + name + R"("})";
    commands += R"(, {"command": "ApplyZelvarVertebra", "arguments": [")" + name +
                R"(.kine.global", "spine.crvlist", "spine.kine.global", "rig.SplineBlob", )"
                R"("rig.SpineProperties"], "parameters": {"Percentage": )" +
                std::to_string(percentage) + "}}";
  }
  return R"({
    "frames": {"first": 1, "last": 1},
    "objects": [)" +
         objects + R"(],
    "curves": [{"name": "spine", "degree": 3,
                "points": [[0, 0, 0], [0, 6, 0], [0, 12, 0], [0, 18, 0]]}],
    "properties": [{"owner": "rig", "name": "SpineProperties",
                    "parameters": {"VertebraCount": )" +
         std::to_string(vertebrae) + R"(, "IDControled": false}}],
    "blobs": [{"owner": "rig", "name": "SplineBlob"}],
    "commands": [)" +
         commands + R"(]
  })";
}

void BM_BuildRig(benchmark::State& state) {
  const runner::SceneReadResult read =
      runner::ReadSceneText(SpineScene(static_cast<int>(state.range(0))), "spine");
  if (!read.scene) {
    state.SkipWithError(read.error.c_str());
    return;
  }
  runner::RunOptions options;
  options.pluginPath = ZELVARSPLINE_LIBRARY;
  options.curveSamples = 0;
  for (auto _ : state) {
    runner::RunOutcome outcome;
    std::unique_ptr<runner::Rig> rig = runner::Rig::Start(*read.scene, "spine", options, outcome);
    if (rig == nullptr) {
      state.SkipWithError(outcome.error.c_str());
      return;
    }
    benchmark::DoNotOptimize(rig->Pose(1));
    rig->Finish();
  }
  state.counters["vertebrae"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_BuildRig)->Arg(8)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
