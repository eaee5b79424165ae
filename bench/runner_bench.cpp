// The rig runner's cost per frame next to the evaluation it measures, in one run: a whole
// `--frames` run of a keyed spine (the curve's control points move on every frame, the target
// turns), against the same frames only posed and evaluated by the host and the plug-in.
#include <benchmark/benchmark.h>

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "runner/outputs/csv_writer.h"
#include "runner/outputs/json_writer.h"
#include "runner/outputs/table_writer.h"
#include "runner/rig_sink.h"
#include "runner/run/rig_run.h"
#include "runner/scene/scene_reader.h"

namespace {

constexpr int kFrames = 200;

// A spine of `vertebrae` vertebrae spread evenly along a cubic curve of seven control points.
// With `moving`, the five inner points swing on cubic keys, so that the curve changes on every
// frame; without, they stand still (and only the target's turn is keyed).
std::string KeyedSpineScene(int vertebrae, bool moving) {
  std::string points = "[0, 0, 0]";
  for (int i = 1; i <= 5; ++i) {
    const std::string y = std::to_string(3 * i);
    const std::string swing = std::to_string(0.5 * i);
    points += moving ? ", [{\"keys\": [[1, 0], [50, " + swing + "], [100, 0], [150, -" + swing +
                           "], [200, 0]], \"interpolation\": \"cubic\"}, " + y +
                           ", {\"keys\": [[1, 0], [70, 1], [140, -1], [200, 0]], "
                           "\"interpolation\": \"cubic\"}]"
                     : ", [" + swing + ", " + y + ", " + std::to_string(0.2 * i) + "]";
  }
  points += ", [0, 18, 0]";
  return R"({
    "frames": {"first": 1, "last": )" +
         std::to_string(kFrames) + R"(},
    "objects": [
      {"name": "rig"},
      {"name": "base"},
      {"name": "target", "translation": [0, 18, 0],
       "rotation": [0, {"keys": [[1, 0], [200, 90]], "interpolation": "linear"}, 0]}
    ],
    "curves": [{"name": "spine", "degree": 3, "points": [)" +
         points + R"(]}],
    "properties": [{
      "owner": "rig", "name": "SpineProperties",
      "parameters": {
        "Scale": true, "Y_Weight": 1.0, "XZ_Weight": 0.8,
        "ScaleY": {"fcurve": {"keys": [[0, 0.2], [50, 1], [100, 0.2]], "interpolation": "cubic"}},
        "ScaleXZ": {"fcurve": {"keys": [[0, 0], [50, 1], [100, 0]], "interpolation": "cubic"}},
        "AutomaticTwist": false, "ManualTwist": 30.0, "IDControled": false,
        "DoScaleAlongCurve": false, "VertebraScale": 1.0, "VertebraCount": )" +
         std::to_string(vertebrae) + R"(,
        "ScaleAlongCurve": {"fcurve": [[0, 1], [100, 1]]}
      }
    }],
    "blobs": [{"owner": "rig", "name": "SplineBlob"}],
    "commands": [{
      "command": "ApplyZelvarSpline",
      "arguments": ["rig.SplineBlob", "spine.crvlist", "spine.kine.global", "base.kine.global",
                    "target.kine.global", "rig.SpineProperties"],
      "parameters": {"InitLength": 18.0}
    }],
    "vertebrae": {"count": )" +
         std::to_string(vertebrae) + R"(, "curve": "spine", "blob": "rig.SplineBlob",
                  "properties": "rig.SpineProperties", "placement": "percentage"}
  })";
}

// Takes whatever is written and keeps nothing, as a terminal sent to /dev/null would.
class DiscardingBuffer : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

struct BenchScene {
  explicit BenchScene(benchmark::State& state) {
    const runner::SceneReadResult read = runner::ReadSceneText(
        KeyedSpineScene(static_cast<int>(state.range(0)), state.range(1) != 0), "keyed spine");
    if (!read.scene) {
      state.SkipWithError(read.error.c_str());
      return;
    }
    scene = *read.scene;
    options.pluginPath = ZELVARSPLINE_LIBRARY;
    options.curveSamples = 0;  // no picture
  }
  runner::SceneDescription scene;
  runner::RunOptions options;
};

void CountFrames(benchmark::State& state, int frames = kFrames) {
  state.counters["frames"] = frames;
  state.counters["per_frame"] = benchmark::Counter(
      frames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The host and the plug-in alone: each frame posed (keys set, curve points moved when the second
// argument is 1) and evaluated, nothing measured, recorded or written.
void BM_EvaluationAlone(benchmark::State& state) {
  BenchScene bench(state);
  for (auto _ : state) {
    runner::RunOutcome outcome;
    std::unique_ptr<runner::Rig> rig =
        runner::Rig::Start(bench.scene, "keyed spine", bench.options, outcome);
    if (rig == nullptr) {
      state.SkipWithError(outcome.error.c_str());
      return;
    }
    rig->GetHost().Observed().recordWrites = false;
    for (int frame = 1; frame <= kFrames; ++frame) {
      benchmark::DoNotOptimize(rig->Pose(frame));
    }
    rig->Finish();
  }
  CountFrames(state);
}

// The whole run, as `zelvar-rig --frames 1:200` does it, on the same spine: with the table
// written (output 0), quiet (1), with the table and the JSON report (2), or with the table and
// the CSV (3), each to a stream of its own that discards it. The JSON's and the CSV's texts are
// made by the run on two threads of their own, as with one job, so the time is the wall clock's.
void BM_RunnerRun(benchmark::State& state) {
  BenchScene bench(state);
  DiscardingBuffer discard;
  std::ostream out(&discard);
  std::ostream jsonOut(&discard);
  std::ostream csvOut(&discard);
  for (auto _ : state) {
    runner::SinkList sinks;
    runner::TableWriter table(out);
    runner::JsonWriter json(jsonOut);
    runner::CsvWriter csv(csvOut);
    runner::RunOptions options = bench.options;
    if (state.range(2) != 1) {
      sinks.Add(table);
    }
    if (state.range(2) == 2) {
      options.frameTexts = {&json};
    }
    if (state.range(2) == 3) {
      options.frameTexts = {&csv};
    }
    runner::WarningCollector warnings;
    sinks.Add(warnings);
    const runner::RunOutcome outcome = runner::RunRig(bench.scene, "keyed spine", options, sinks);
    if (outcome.exitCode != runner::kExitSuccess) {
      state.SkipWithError(outcome.error.c_str());
      return;
    }
  }
  CountFrames(state);
}

// A run of the same spine with its frames on several threads (third argument), each with a rig
// of its own, against the wall clock: quiet (texts 0), or with the JSON report and the CSV
// written to streams that discard them (texts 1), their texts made by the run. A run with texts
// goes on to frame 1000 (its keys held after frame 200), so that starting and ending 8 rigs do not
// make most of its time.
void BM_RunnerJobs(benchmark::State& state) {
  BenchScene bench(state);
  bench.options.jobs = static_cast<int>(state.range(2));
  const int frames = state.range(3) != 0 ? 1000 : kFrames;
  bench.options.frames = runner::FrameRange{1, frames};
  DiscardingBuffer discard;
  std::ostream jsonOut(&discard);
  std::ostream csvOut(&discard);
  for (auto _ : state) {
    runner::SinkList sinks;
    runner::WarningCollector warnings;
    sinks.Add(warnings);
    runner::JsonWriter json(jsonOut);
    runner::CsvWriter csv(csvOut);
    runner::RunOptions options = bench.options;
    if (state.range(3) != 0) {
      options.frameTexts = {&json, &csv};
    }
    const runner::RunOutcome outcome = runner::RunRig(bench.scene, "keyed spine", options, sinks);
    if (outcome.exitCode != runner::kExitSuccess) {
      state.SkipWithError(outcome.error.c_str());
      return;
    }
  }
  CountFrames(state, frames);
}

BENCHMARK(BM_EvaluationAlone)
    ->ArgNames({"vertebrae", "moving"})
    ->Args({32, 1})
    ->Args({32, 0})
    ->Args({128, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunnerJobs)
    ->ArgNames({"vertebrae", "moving", "jobs", "texts"})
    ->Args({128, 1, 1, 0})
    ->Args({128, 1, 2, 0})
    ->Args({128, 1, 4, 0})
    ->Args({1000, 1, 1, 1})
    ->Args({1000, 1, 2, 1})
    ->Args({1000, 1, 8, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunnerRun)
    ->ArgNames({"vertebrae", "moving", "output"})
    ->Args({32, 1, 0})
    ->Args({32, 1, 1})
    ->Args({32, 1, 2})
    ->Args({32, 1, 3})
    ->Args({32, 0, 0})
    ->Args({32, 0, 1})
    ->Args({128, 1, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
