#pragma once
// Reads a rig scene file (JSON) into plain records, strictly: every key must be known, every
// value of the expected type, and every error names the line and column it is at.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runner/scene/scene_description.h"

namespace runner {

// The scene, or why there is none. `error` is one line that names the file (`origin`), the line
// and column of the offending key or value ("rig.json:3:14: "), the place in the scene
// ("objects[2].rotation") and what was wrong.
struct SceneReadResult {
  std::optional<SceneDescription> scene;
  std::string error;
  // The parts of `error`: the place ("objects[2].rotation"; empty for malformed JSON and for the
  // file as a whole) and what was wrong there.
  std::string place;
  std::string message;
  // Where in the text, both counted from 1; 0 when the error has no position (a file that cannot
  // be read, a text read with ErrorPositions::kNone).
  std::size_t line = 0;
  std::size_t column = 0;
};

// Whether errors name a line and column: a text made from data held elsewhere (a Python dict)
// has none that the rigger wrote.
enum class ErrorPositions { kGiven, kNone };

// Reads the text of a scene file. `origin` names the file in messages. Never throws; any input,
// however broken, gives either a scene or an error.
SceneReadResult ReadSceneText(std::string_view text, const std::string& origin,
                              ErrorPositions positions = ErrorPositions::kGiven);

// Reads the scene file at `path`; a file that cannot be opened or read, a folder, and a file (or
// pipe, or device) longer than kMaxSceneFileBytes are errors naming the path.
SceneReadResult ReadSceneFile(const std::string& path);

// Reads the scene file at `path` as ReadSceneFile does, but only a regular file: a pipe or a device
// is refused without waiting for it (the live viewer reads the scene file on every change, and a
// pipe put in its place could hold it for ever).
SceneReadResult ReadRegularSceneFile(const std::string& path);

// The limits a scene file must stay within, so that no file makes the runner work without end.
inline constexpr int kMaxVertebraeInShortForm = 1000;
inline constexpr int kMaxFramesInRange = 10000;
inline constexpr int kMaxCurveDegree = 15;
inline constexpr int kMaxJsonNesting = 64;  // arrays and objects inside each other
inline constexpr std::size_t kMaxSceneFileBytes = std::size_t{64} << 20;  // 64 MiB

}  // namespace runner
