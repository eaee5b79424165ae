#pragma once
// A rig run for the C interface: a runner Rig kept alive between calls, the poses set on it, and
// writing its frames as the runner writes them. Every method locks the rig, so that threads may
// share one; two rigs share nothing.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "capi/rig_pose.h"
#include "runner/outputs/gltf_writer.h"
#include "runner/outputs/plot_writer.h"
#include "runner/outputs/svg_writer.h"
#include "runner/run/rig_run.h"
#include "runner/scene/scene_description.h"

namespace zelvar_capi {

// Where the frames of a write go; an empty path writes nothing of that kind.
struct WriteTargets {
  std::string jsonPath;
  std::string csvPath;
  std::string svgPath;
  runner::PictureOptions picture;
  std::string plotPath;
  runner::PlotOptions plot;
  std::string gltfPath;  // .glb or .gltf
  std::string htmlPath;  // the viewer page
  runner::GltfOptions gltf;
  bool warningsAsErrors = false;  // a run that warns writes nothing
  int jobs = 1;                   // threads that evaluate the frames (runner::RunOptions::jobs)
};

// Why a write failed: a file that cannot be written, a chart of a vertebra the rig lacks, a glTF
// file name that ends in neither .glb nor .gltf, warnings that are errors, or a fresh rig that
// did not start (its plug-in gone since, for example).
struct WriteError {
  enum class Kind {
    kNone,
    kOutput,
    kUnknownVertebra,
    kBadFileName,
    kWarnings,
    kRigFailed,  // the fresh rig of the write did not start: `exitCode` says why
  } kind = Kind::kNone;
  std::string message;
  int exitCode = 0;  // the runner's, for kRigFailed
};

class PosedRig {
 public:
  // Starts the rig (see runner::Rig::Start); null with `outcome` saying why on a failure.
  static std::unique_ptr<PosedRig> Start(runner::SceneDescription scene, std::string sceneName,
                                         std::string pluginPath, runner::FrameRange frames,
                                         runner::RunOutcome& outcome);

  const runner::RigHeader& Header() const { return rig_->Header(); }
  // What an entry point of the plug-in threw, in zelvar-rig's words ("frame 3: FixtureCopy_Update
  // of /lib/x.so threw ..."), in this rig or in a write's; empty while none has. The caller
  // refuses every further call once it is set: a plug-in that threw is in an unknown state.
  std::string PluginFault();
  // Evaluates `frame` with the poses set so far holding over the scene's keys, and hands the
  // report to `read` (it lives for the call: the rig reuses its storage frame after frame), with
  // whether the vertebrae's names differ from the frame evaluated before. A frame in which the
  // plug-in threw is not handed to `read`, and no frame is readable after it (PluginFault).
  void Evaluate(int frame,
                const std::function<void(const runner::FrameReport&, bool namesChanged)>& read);
  // Hands the last evaluated frame's report to `read` again; false before the first frame.
  bool Read(const std::function<void(const runner::FrameReport&)>& read);
  // Evaluates `frame` `count` times into the reused report and reads nothing: what Evaluate
  // costs in C++ alone. Stops at a frame in which the plug-in threw.
  void EvaluateRepeatedly(int frame, int count);
  // Applies `pose` now and keeps it for the frames to come (and for writing); its warning goes
  // into the next evaluated frame's warnings.
  void SetPose(const Pose& pose);
  // Makes a pose against this rig's scene (see MakeTransformPose, MakeValuePose).
  Pose MakeTransform(const std::string& name, const TransformPose& transform);
  Pose MakeValue(const std::string& name, const GivenValue& value,
                 const std::optional<Vector3>& point);
  std::vector<std::string> Names();
  // Runs the scene afresh over `frames` in a rig of its own, posed as this one, and writes what
  // the runner writes for those frames. A throw of the plug-in there ends the write as it ends
  // zelvar-rig's run (kRigFailed, exit code 3), writing nothing, and is kept as this rig's fault.
  WriteError Write(runner::FrameRange frames, const WriteTargets& targets);

 private:
  PosedRig() = default;
  // Makes `rig` apply, on every frame, the poses that must hold over keys.
  void HoldPoses(runner::Rig& rig);
  // Keeps what `rig`'s plug-in threw, after `when` ("frame 3: "), as this rig's fault; false when
  // it threw nothing.
  bool KeepPluginFault(const runner::Rig& rig, const std::string& when);

  std::mutex mutex_;
  runner::SceneDescription scene_;
  std::string sceneName_;
  std::string pluginPath_;
  std::unique_ptr<runner::Rig> rig_;
  runner::FrameReport report_;
  bool evaluated_ = false;                  // whether report_ holds a frame
  bool namesSeen_ = false;                  // whether a frame's names were handed out
  std::vector<std::string> previousNames_;  // the vertebrae's names of the frame before
  std::vector<Pose> poses_;
  std::vector<Pose> framePoses_;           // of `poses_`, those applied again on every frame
  std::vector<std::string> poseWarnings_;  // of poses set since the last evaluation
  std::string pluginFault_;                // see PluginFault
};

}  // namespace zelvar_capi
