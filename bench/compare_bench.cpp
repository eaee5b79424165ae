// Two equal reports of 100 vertebrae compared, as zelvar-compare does: the time per frame, and
// the process's peak memory, which must not grow with the number of frames (the second size's
// peak against the first's), nor with a long value outside the frames (an array of a million
// numbers that no report holds: its peak against the plain report's).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "runner/compare/file_comparison.h"
#include "runner/outputs/json_writer.h"

namespace {

constexpr int kVertebrae = 100;

// A report of `frames` frames written as zelvar-rig writes it, a frame at a time, in the
// temporary folder.
std::string ReportFile(int frames, std::size_t extraNumbers = 0) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("zelvar_compare_bench_" + std::to_string(::getpid()) + "_" +
                             std::to_string(frames) + "_" + std::to_string(extraNumbers) + ".json"))
                               .string();
  std::ofstream file(path, std::ios::binary);
  runner::JsonWriter writer(file);
  runner::RigHeader header;
  header.sceneName = "bench.json";
  header.pluginName = "ZelvarPlugin";
  header.pluginVersion = "1.7";
  header.pluginFile = "ZelvarSpline.so";
  header.lastFrame = frames;
  writer.Begin(header);
  runner::FrameReport frame;
  for (int f = 1; f <= frames; ++f) {
    frame.frame = f;
    frame.vertebrae.clear();
    for (int v = 0; v < kVertebrae; ++v) {
      runner::VertebraPose pose;
      pose.name = "vertebra" + std::to_string(v);
      pose.percentage = v * 100.0 / kVertebrae;
      pose.position = {std::sin(f * 0.1 + v), v * 0.1, std::cos(f * 0.1 + v)};
      pose.rotation = {0.1, 0.2, 0.3, std::sqrt(1.0 - 0.14)};
      pose.rotationDegrees = {f * 0.3, v * 0.7, 11.0 / 3.0};
      pose.written = true;
      frame.vertebrae.push_back(pose);
    }
    writer.Frame(frame);
  }
  writer.End({});
  file.close();
  if (extraNumbers > 0) {
    // Put before the document's closing brace.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 3);
    std::ofstream more(path, std::ios::binary | std::ios::app);
    more << ",\n  \"extra\": [0.5";
    for (std::size_t i = 1; i < extraNumbers; ++i) {
      more << ", 0.5";
    }
    more << "]\n}\n";
  }
  return path;
}

void BM_CompareReportFiles(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  const std::string path = ReportFile(frames, static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) {
    const runner::FileComparison compared = runner::CompareReportFiles(path, path, {});
    if (!compared.error.empty() || compared.comparison.differenceCount != 0) {
      state.SkipWithError("the reports do not agree");
      break;
    }
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["per_frame"] = benchmark::Counter(
      frames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  std::filesystem::remove(path);
}
// The reading runs on the streams' threads: real time is the time taken.
BENCHMARK(BM_CompareReportFiles)
    ->Args({100, 0})
    ->Args({3000, 0})
    ->Args({100, 1000000})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
