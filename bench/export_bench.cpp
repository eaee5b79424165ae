// The glTF asset of a run of V vertebrae over F frames: the writer fed frame by frame as a run
// feeds it, then the binary asset written (to a stream that counts the bytes and drops them).
// Counters: the asset's size and the process's peak resident memory after the run (run one case
// alone, with --benchmark_filter, to read its own peak). The third argument, 1, binds a skin and a
// tube to the chain (--gltf-skin --gltf-mesh tube).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <streambuf>

#include "runner/outputs/gltf_writer.h"

namespace {

class CountingBuffer : public std::streambuf {
 public:
  std::size_t bytes = 0;

 protected:
  int_type overflow(int_type c) override {
    ++bytes;
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char*, std::streamsize count) override {
    bytes += static_cast<std::size_t>(count);
    return count;
  }
};

double PeakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_WriteGlb(benchmark::State& state) {
  const int vertebrae = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  runner::GltfOptions options;
  if (state.range(2) == 1) {
    options.skin = true;
    options.mesh = runner::GltfMesh::kTube;
  }
  runner::FrameReport frame;
  for (int i = 0; i < vertebrae; ++i) {
    runner::VertebraPose pose;
    pose.name = "vertebra" + std::to_string(i);
    pose.chain = "rig.SplineBlob";
    pose.percentage = 100.0 * i / std::max(vertebrae - 1, 1);
    pose.written = true;
    frame.vertebrae.push_back(pose);
  }
  for (int i = 0; i < 161; ++i) {
    frame.curvePoints.push_back({0.1 * i, 0.0, 0.0});
  }
  frame.curveName = "spine";
  runner::RigHeader header;
  header.sceneName = "bench.json";
  header.firstFrame = 1;
  header.lastFrame = frames;
  std::size_t bytes = 0;
  for (auto _ : state) {
    runner::GltfWriter writer{options};
    writer.Begin(header);
    for (int f = 1; f <= frames; ++f) {
      frame.frame = f;
      const double angle = 0.001 * f;
      for (int i = 0; i < vertebrae; ++i) {
        runner::VertebraPose& pose = frame.vertebrae[static_cast<std::size_t>(i)];
        pose.position = {0.01 * i, std::sin(angle + 0.01 * i), 0.0};
        pose.rotation = {0.0, 0.0, std::sin(angle / 2), std::cos(angle / 2)};
      }
      for (int i = 0; i < 161; ++i) {
        frame.curvePoints[static_cast<std::size_t>(i)][1] = std::sin(angle + 0.01 * i);
      }
      writer.Frame(frame);
    }
    writer.End({});
    CountingBuffer counter;
    std::ostream out(&counter);
    benchmark::DoNotOptimize(writer.WriteGlb(out));
    bytes = counter.bytes;
  }
  state.counters["asset_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peak_RSS_MB"] = PeakResidentMegabytes();
}
BENCHMARK(BM_WriteGlb)
    ->ArgNames({"vertebrae", "frames", "skin"})
    ->Args({11, 48, 0})
    ->Args({11, 48, 1})
    ->Args({1000, 1000, 0})
    ->Args({1000, 1000, 1})
    ->Args({1000, 10000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
