#pragma once
// Runs a rig: builds its scene in a stand-in host, loads the plug-in library, runs the scene's
// commands through it, evaluates every chosen frame and reports what the spine did.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "runner/checks/curve_place.h"
#include "runner/checks/spine_checks.h"
#include "runner/run/in_order_checks.h"
#include "runner/scene/scene_builder.h"
#include "spine/release.h"

#include "runner/frame_text_writer.h"
#include "runner/rig_report.h"
#include "runner/rig_sink.h"
#include "runner/scene/scene_description.h"

namespace runner {

// The runner's exit codes; each class of failure has its own.
enum ExitCode : int {
  kExitSuccess = 0,
  kExitUsage = 1,         // the command line is wrong
  kExitBadScene = 2,      // the scene file is malformed or does not describe a buildable rig
  kExitPluginFailed = 3,  // the plug-in library does not load, or one of its entry points threw
  kExitBadCommand = 4,    // a command the plug-in did not register, or one that cannot run
  kExitOutputFailed = 5,  // an output cannot be written (a file, or standard output)
  kExitWarnings = 6,      // warnings were found and --warnings-as-errors was given
};

class Rig;

struct RunOptions {
  std::string pluginPath;
  std::optional<FrameRange> frames;  // replaces the scene file's frames when given
  int curveSamples = 161;            // points of the curve kept per frame for the picture; 0: none
  // When given, the run ends before its next frame once this turns true (the server is stopping).
  const std::atomic<bool>* stop = nullptr;
  // The threads that evaluate frames, each with a rig of its own; the outputs are the same for
  // every count. 1 evaluates on the calling thread.
  int jobs = 1;
  // When given, run on each rig of the run once it has started and before its first frame, on
  // the thread that evaluates it: what a caller poses on the scene (Rig::AddFrameSetter).
  std::function<void(Rig&)> prepareRig;
  // Writers that hear the run as sinks do, after the run's sink, each frame's text made from the
  // frame alone, off the evaluation's path: with one job on two threads of each writer's own, with
  // several on the run's threads, from the frames as the rigs measured them; written in frame
  // order. They write nothing the sink sees.
  std::vector<FrameTextWriter*> frameTexts;
};

struct RunOutcome {
  int exitCode = kExitSuccess;
  std::string error;             // one line, when exitCode is not kExitSuccess
  std::size_t warningCount = 0;  // every warning of the run, also those the ending does not list
  bool stopped = false;          // ended early on RunOptions::stop; the sink heard no End
  bool pluginThrew = false;      // exitCode 3 because an entry point threw, not a failed load
  // With several jobs: the frame from which one rig went on alone, having evaluated the frames
  // before it again, as a rig that starts in the middle of a run could not tell its state was
  // the one a run in frame order has there (see Rig::Resume).
  std::optional<int> aloneFrom;
};

// Marks `outcome` as ended by an entry point's throw: exit code kExitPluginFailed, pluginThrew,
// and `error` as its line.
inline void EndOnPluginThrow(RunOutcome& outcome, std::string error) {
  outcome.exitCode = kExitPluginFailed;
  outcome.pluginThrew = true;
  outcome.error = std::move(error);
}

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
  // the warnings of this frame (the frame-to-frame checks compare with the frame evaluated
  // before when it is the frame before this one).
  FrameReport Evaluate(int frame);
  // As Evaluate, into `report`, whose storage is reused: a run that evaluates frame after frame
  // into one report allocates nothing per frame once the first is done.
  void Evaluate(int frame, FrameReport& report);
  // Evaluate's first half, which needs no other frame: poses `frame` and measures every vertebra
  // into `report`, and puts what the evaluation found into `findings`; report.warnings is left
  // for InOrderChecks::Check, which takes the frames in order. Rigs on other threads may each
  // measure frames of one run.
  void Measure(int frame, FrameReport& report, FrameFindings& findings);
  // Readies the rig to measure `frame` when the frame it last evaluated is not the one before
  // (or it evaluated none): the keyed values are set to the frame before, and a rig that has
  // evaluated nothing yet evaluates it once (the operators' Init). False when the rig cannot tell
  // that its state is then the one a run in frame order has: a keyed value the host refused in
  // the frame before keeps an older value that this rig may not have had.
  bool Resume(int frame);
  // Evaluates every frame from the first to the one before `frame`, measuring and warning of
  // nothing: afterwards the rig is where a run in frame order is before `frame`. False when the
  // plug-in threw on the way (PluginFault says what), where it stops.
  bool CatchUp(int frame);
  // Whether, in the last evaluation, every Update succeeded and every vertebra was written: what
  // the frame measured did not depend on the frames before it.
  bool LastEvaluationWhole() const { return lastWhole_; }
  // Whether the rig is where a run in frame order is before `frame`: it evaluated the frame
  // before last, or it evaluated nothing and `frame` is the first.
  bool Follows(int frame) const {
    return lastFrame_ ? static_cast<long long>(*lastFrame_) + 1 == frame
                      : frame == header_.firstFrame;
  }
  // Sets the keyed values to `frame` and evaluates the scene graph, and measures and reports
  // nothing: the host's and the plug-in's share of Evaluate. Afterwards the host's log holds the
  // lines of this evaluation alone (earlier frames' lines are in their reports).
  host::EvaluationReport Pose(int frame);
  // Unloads the plug-in and gives the teardown log and the warnings of the run: all of the setup,
  // the first kMaxListedWarnings that the evaluations found and the first kMaxListedWarnings of
  // the checks, followed by one warning that counts the rest (each frame's report holds all of its
  // own). Evaluate must not be called after it.
  RigEnding Finish();
  // As Finish, for a run whose frames `checks` took in order, measured by this rig and by
  // `others` (rigs of the same scene): a parameter read by any of them counts as read.
  RigEnding Finish(InOrderChecks& checks, const std::vector<Rig*>& others);
  // How many warnings the run has had so far, also those the ending does not list.
  std::size_t WarningCount() const { return WarningCount(checks_); }
  std::size_t WarningCount(const InOrderChecks& checks) const {
    return setupWarnings_.size() + checks.Count();
  }
  // What an entry point of the plug-in threw, naming it and the library; empty while none has.
  // A plug-in that lets an exception out is broken: RunRig ends the run there, with exit code 3.
  const std::string& PluginFault() const;
  // The host the rig lives in, for callers that pose the scene between evaluations.
  host::Host& GetHost() { return *host_; }
  // Runs `setter` on every Evaluate after the keyed values are set to the frame and before the
  // scene is evaluated, so that what a caller poses holds over the scene's keys.
  void AddFrameSetter(std::function<void(double frame)> setter) {
    built_.animation.push_back(std::move(setter));
  }

  // Whether the reports hold every vertebra's rotation angles (true unless set otherwise). Without,
  // they are worked out only where the checks could warn of them, and are zero elsewhere: for a
  // run whose outputs read none of them.
  void SetRotationAnglesReported(bool reported) { rotationAnglesReported_ = reported; }

  // So that a run's memory stays bounded however many frames warn, the ending lists this many
  // warnings of the evaluations, and as many of the checks, at most.
  static constexpr std::size_t kMaxListedWarnings = InOrderChecks::kMaxListedWarnings;

 private:
  struct CurveEntry;
  struct PlaceMemo;
  // The full name of the blob an operator reads or writes, made when the blob is first seen.
  struct ChainName {
    host::ItemHandle blob;
    std::string name;
  };
  Rig();
  // Resolves once, after the commands ran, what each frame needs of the operators.
  void ResolveOperators();
  // The kinematic state operator `op` (its index in created_) writes, or null.
  host::KinematicState* WrittenState(std::size_t op) const;
  // Where in curves_ the sampled world curve of `curve` through `matrix` in this frame is: the
  // previous frame's when the curve kept its revision and matrix, else built on first use.
  std::size_t WorldCurveIndex(const host::NurbsCurve& curve, const XSI::MATH::CMatrix4& matrix);
  // The sampled world curve that operator `op` reads (a curve on input 0, the curve object's
  // global transform on input 1) in this frame, or null when it reads no curve.
  const CurveEntry* FrameCurveOf(const host::Operator& op);
  // Warns of each curve object read in this frame whose scaling is not uniform.
  void WarnUnevenCurveScaling(int frame, std::vector<RigWarning>& warnings) const;
  // The full name of `blob`, on an input or the output of operator `op` (its index in created_).
  const std::string& NameOfBlob(std::size_t op, const host::Item& blob);
  // Marks read each parameter of this rig's property sets that `other` read.
  void MarkReadsOf(const Rig& other);

  std::unique_ptr<host::Host> host_;
  RunOptions options_;
  RigHeader header_;
  BuiltScene built_;
  std::vector<host::ItemHandle> created_;  // the operators the commands made
  // Per operator of created_: the kinematic state it writes (none for other operators), that
  // state's write count before this frame's evaluation, and whether it was written in the frame.
  std::vector<host::ItemHandle> writtenStates_;
  std::vector<std::uint64_t> writesBefore_;
  std::vector<char> written_;
  std::vector<CurveEntry> curves_;          // the world curves of this frame
  std::vector<CurveEntry> previousCurves_;  // those of the frame before
  std::uint64_t curvesBuilt_ = 0;           // the last CurveEntry id given
  // Per vertebra of the report, its place as last measured.
  std::vector<PlaceMemo> placeMemos_;
  // The inputs that this frame's operators read a curve on (the serials of their items, 0 for
  // none), and which of curves_ they give.
  struct CurveRead {
    std::uint64_t primitive;
    std::uint64_t object;
    bool hasCurve;
    std::size_t world;                  // index into curves_, when hasCurve
    const host::Object3D* curveObject;  // whose transform carries the curve, when hasCurve
  };
  std::vector<CurveRead> curveReads_;
  std::vector<ChainName> chainNames_;  // per operator of created_
  int pluginId_ = 0;
  spine::Release release_ = spine::Release::V1_7;  // the plug-in's arithmetic of placement
  std::vector<RigWarning> setupWarnings_;
  std::size_t missingReadsReported_ = 0;  // missing parameter reads already warned of
  std::optional<int> lastFrame_;
  bool lastWhole_ = true;
  bool rotationAnglesReported_ = true;
  // The checks in frame order of a rig whose frames are all its own (Evaluate).
  InOrderChecks checks_;
  FrameFindings findings_;
};

// Runs `scene` (read from the file `sceneName`). Commands run once, at the first frame, in the
// order of the file; then each frame is evaluated in turn and handed to `sink` at once. The sink
// hears nothing when the run fails before its first frame (exitCode says why). Never throws.
RunOutcome RunRig(const SceneDescription& scene, const std::string& sceneName,
                  const RunOptions& options, RigSink& sink);

}  // namespace runner
