#pragma once
// Runs a rig: builds its scene in a stand-in host, loads the plug-in library, runs the scene's
// commands through it, evaluates every chosen frame and reports what the spine did.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"
#include "runner/scene_builder.h"
#include "runner/spine_checks.h"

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

// A rig built and running in a stand-in host of its own: the scene built, the plug-in loaded and
// the scene's commands run. Frames are then evaluated one at a time, in any order.
class Rig {
 public:
  // Builds `scene` (read from the file `sceneName`) and runs its commands at the first frame, in
  // the order of the file. Null on a failure, with `outcome` saying why. Never throws.
  static std::unique_ptr<Rig> Start(const SceneDescription& scene, const std::string& sceneName,
                                    const RunOptions& options, RunOutcome& outcome);
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  const RigHeader& Header() const { return header_; }
  // Sets the keyed values to `frame`, evaluates the scene graph and reports every vertebra, with
  // the warnings of this frame (the checks compare with the frame evaluated before).
  FrameReport Evaluate(int frame);
  // Unloads the plug-in and gives the teardown log and every warning of the run. Evaluate must
  // not be called after it.
  RigEnding Finish();
  // The host the rig lives in, for callers that pose the scene between evaluations.
  host::Host& GetHost() { return *host_; }

 private:
  Rig();

  std::unique_ptr<host::Host> host_;
  RunOptions options_;
  RigHeader header_;
  BuiltScene built_;
  std::vector<host::ItemHandle> created_;  // the operators the commands made
  int pluginId_ = 0;
  std::vector<RigWarning> setupWarnings_;
  std::vector<RigWarning> evaluationWarnings_;
  std::vector<RigWarning> checkWarnings_;
  std::set<std::string> reportedCycles_;
  std::size_t missingReadsReported_ = 0;  // missing parameter reads already warned of
  SpineChecker checker_;
};

// Runs `scene` (read from the file `sceneName`). Commands run once, at the first frame, in the
// order of the file; then each frame is evaluated in turn and handed to `sink` at once. The sink
// hears nothing when the run fails before its first frame (exitCode says why). Never throws.
RunOutcome RunRig(const SceneDescription& scene, const std::string& sceneName,
                  const RunOptions& options, RigSink& sink);

}  // namespace runner
