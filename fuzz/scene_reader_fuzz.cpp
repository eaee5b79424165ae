// libFuzzer target for the rig scene reader: any bytes must give a scene or an error message,
// never a crash, a hang, a read out of bounds or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runner/scene/scene_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const runner::SceneReadResult read = runner::ReadSceneText(text, "fuzz.json");
  // Exactly one of the two: a scene, or a message saying why there is none.
  if (read.scene.has_value() == !read.error.empty()) {
    __builtin_trap();
  }
  return 0;
}
