#pragma once
// Runs a rig: builds its scene in a stand-in host, loads the plug-in library, runs the scene's
// commands through it, evaluates every chosen frame and reports what the spine did.
#include <optional>
#include <string>

#include "runner/rig_report.h"
#include "runner/rig_sink.h"
#include "runner/scene_description.h"

namespace runner {

// The runner's exit codes; each class of failure has its own.
enum ExitCode : int {
  kExitSuccess = 0,
  kExitUsage = 1,         // the command line is wrong
  kExitBadScene = 2,      // the scene file is malformed or does not describe a buildable rig
  kExitPluginFailed = 3,  // the plug-in library does not load
  kExitBadCommand = 4,    // a command the plug-in did not register, or one that cannot run
  kExitOutputFailed = 5,  // an output file cannot be written
  kExitWarnings = 6,      // warnings were found and --warnings-as-errors was given
};

struct RunOptions {
  std::string pluginPath;
  std::optional<FrameRange> frames;  // replaces the scene file's frames when given
  int curveSamples = 161;            // points of the curve kept per frame for the picture
};

struct RunOutcome {
  int exitCode = kExitSuccess;
  std::string error;             // one line, when exitCode is not kExitSuccess
  std::size_t warningCount = 0;  // the warnings the sink received at its end
};

// Runs `scene` (read from the file `sceneName`). Commands run once, at the first frame, in the
// order of the file; then each frame is evaluated in turn and handed to `sink` at once. The sink
// hears nothing when the run fails before its first frame (exitCode says why). Never throws.
RunOutcome RunRig(const SceneDescription& scene, const std::string& sceneName,
                  const RunOptions& options, RigSink& sink);

}  // namespace runner
