// Reading scene texts of many keys: a whole scene, one whose fault is at its end, where the line
// and column are found by reading the text once more, and the pass for repeated keys alone.
#include <benchmark/benchmark.h>

#include <string>

#include "runner/scene/json_positions.h"
#include "runner/scene/scene_reader.h"

namespace {

// A scene with one object whose translation is keyed on `keys` frames, one key a line.
std::string KeyedScene(int keys, bool brokenAtTheEnd) {
  std::string text = "{\n  \"objects\": [{\"name\": \"rig\", \"translation\": {\"keys\": [\n";
  for (int key = 0; key < keys; ++key) {
    text += "    [" + std::to_string(key) + ", [" + std::to_string(key * 0.5) + ", 1.25, -3.5]]" +
            (key + 1 < keys ? ",\n" : "\n");
  }
  text += "  ]}}]";
  text += brokenAtTheEnd ? ",\n  \"frams\": 1\n}\n" : "\n}\n";
  return text;
}

void ReadScene(benchmark::State& state, bool broken) {
  const std::string text = KeyedScene(static_cast<int>(state.range(0)), broken);
  for (auto _ : state) {
    const runner::SceneReadResult read = runner::ReadSceneText(text, "bench.json");
    if (read.scene.has_value() == broken) {
      state.SkipWithError(read.error.c_str());
      break;
    }
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadScene(benchmark::State& state) {
  ReadScene(state, false);
}
BENCHMARK(BM_ReadScene)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReadSceneWithAFaultAtTheEnd(benchmark::State& state) {
  ReadScene(state, true);
}
BENCHMARK(BM_ReadSceneWithAFaultAtTheEnd)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The pass over the text that looks for a repeated key, alone: its share of reading a scene.
void BM_FindRepeatedKey(benchmark::State& state) {
  const std::string text = KeyedScene(static_cast<int>(state.range(0)), false);
  for (auto _ : state) {
    benchmark::DoNotOptimize(runner::FindRepeatedKey(text));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FindRepeatedKey)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
