#pragma once
// Reads a rig scene file (JSON) into plain records, strictly: every key must be known, every
// value of the expected type, and a malformed file is reported with its line and column.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runner/scene/scene_description.h"

namespace runner {

// The scene, or why there is none. `error` is one line that names the file (`origin`), the place
// in it ("objects[2].rotation") or the line and column, and what was wrong.
struct SceneReadResult {
  std::optional<SceneDescription> scene;
  std::string error;
  // The parts of `error` after the origin: the place ("objects[2].rotation", "3:14" for a line
  // and column, empty for the file as a whole) and what was wrong there.
  std::string place;
  std::string message;
};

// Reads the text of a scene file. `origin` names the file in messages. Never throws; any input,
// however broken, gives either a scene or an error.
SceneReadResult ReadSceneText(std::string_view text, const std::string& origin);

// Reads the scene file at `path`; a file that cannot be opened or read, a folder, and a file (or
// pipe, or device) longer than kMaxSceneFileBytes are errors naming the path.
SceneReadResult ReadSceneFile(const std::string& path);

// The limits a scene file must stay within, so that no file makes the runner work without end.
inline constexpr int kMaxVertebraeInShortForm = 1000;
inline constexpr int kMaxFramesInRange = 10000;
inline constexpr int kMaxCurveDegree = 15;
inline constexpr int kMaxJsonNesting = 64;  // arrays and objects inside each other
inline constexpr std::size_t kMaxSceneFileBytes = std::size_t{64} << 20;  // 64 MiB

}  // namespace runner
