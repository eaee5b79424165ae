// libFuzzer target for the whole path: scene bytes, the scene builder, the host, the built
// ZelvarSpline plug-in's commands and operators, two evaluated frames and every report (table,
// JSON and picture). Any scene the reader accepts must run without a crash, a hang, a read out
// of bounds or undefined behaviour.
#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "runner/outputs/json_writer.h"
#include "runner/outputs/svg_writer.h"
#include "runner/outputs/table_writer.h"
#include "runner/run/rig_run.h"
#include "runner/scene/scene_reader.h"

// The plug-in stays mapped for the whole process: the fuzzer keeps the coverage counters of every
// library it has seen, and would write into those of a library the host has unloaded.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (dlopen(ZELVAR_FUZZ_PLUGIN, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) == nullptr) {
    __builtin_trap();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const runner::SceneReadResult read = runner::ReadSceneText(text, "fuzz.json");
  if (!read.scene) {
    return 0;
  }
  runner::RunOptions options;
  options.pluginPath = ZELVAR_FUZZ_PLUGIN;
  // The scene's first frame and the one after it, where the scene has two.
  const runner::FrameRange frames = read.scene->frames;
  options.frames = runner::FrameRange{frames.first, std::min(frames.last, frames.first + 1)};

  std::ostringstream table;
  std::ostringstream json;
  runner::TableWriter tableWriter(table);
  runner::JsonWriter jsonWriter(json);
  runner::PictureWriter pictureWriter(runner::PictureOptions{});
  runner::SinkList sinks;
  sinks.Add(tableWriter);
  sinks.Add(jsonWriter);
  sinks.Add(pictureWriter);
  const runner::RunOutcome outcome = runner::RunRig(*read.scene, "fuzz.json", options, sinks);
  // A run that fails says why; the plug-in always loads here.
  if ((outcome.exitCode != runner::kExitSuccess) == outcome.error.empty() ||
      outcome.exitCode == runner::kExitPluginFailed) {
    __builtin_trap();
  }
  return 0;
}
