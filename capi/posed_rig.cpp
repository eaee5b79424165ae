#include "capi/posed_rig.h"

#include <optional>

#include "runner/outputs/csv_writer.h"
#include "runner/outputs/html_writer.h"
#include "runner/outputs/json_writer.h"
#include "runner/outputs/output_file.h"
#include "runner/rig_sink.h"

namespace zelvar_capi {

std::unique_ptr<PosedRig> PosedRig::Start(runner::SceneDescription scene, std::string sceneName,
                                          std::string pluginPath, runner::FrameRange frames,
                                          runner::RunOutcome& outcome) {
  std::unique_ptr<PosedRig> native(new PosedRig());
  native->scene_ = std::move(scene);
  native->sceneName_ = std::move(sceneName);
  native->pluginPath_ = std::move(pluginPath);
  runner::RunOptions options;
  options.pluginPath = native->pluginPath_;
  options.frames = frames;
  options.curveSamples = 0;  // a Frame carries no picture of the curve
  native->rig_ = runner::Rig::Start(native->scene_, native->sceneName_, options, outcome);
  if (native->rig_ == nullptr) {
    return nullptr;
  }
  native->HoldPoses(*native->rig_);
  return native;
}

void PosedRig::HoldPoses(runner::Rig& rig) {
  host::Host& host = rig.GetHost();
  // The rig and its host are owned by this object (or by a write it runs), so `this` outlives it.
  rig.AddFrameSetter([this, &host](double) {
    for (const Pose& pose : framePoses_) {
      ApplyPose(host, pose);
    }
  });
}

std::string PosedRig::PluginFault() {
  std::lock_guard<std::mutex> lock(mutex_);
  return pluginFault_;
}

bool PosedRig::KeepPluginFault(const runner::Rig& rig, const std::string& when) {
  if (rig.PluginFault().empty()) {
    return false;
  }
  if (pluginFault_.empty()) {
    pluginFault_ = when + rig.PluginFault();
  }
  return true;
}

void PosedRig::Evaluate(
    int frame, const std::function<void(const runner::FrameReport&, bool namesChanged)>& read) {
  std::lock_guard<std::mutex> lock(mutex_);
  rig_->Evaluate(frame, report_);
  // As zelvar-rig: the frame in which the plug-in threw is not reported; the report's storage
  // holds it now, so no earlier frame is readable either.
  if (KeepPluginFault(*rig_, "frame " + std::to_string(frame) + ": ")) {
    evaluated_ = false;
    return;
  }
  evaluated_ = true;
  // A pose's warning is the runner's setup warning of a value in the scene: given once, with the
  // frame evaluated next.
  for (std::string& warning : poseWarnings_) {
    report_.warnings.push_back({std::move(warning)});
  }
  poseWarnings_.clear();
  bool namesChanged = report_.vertebrae.size() != previousNames_.size();
  previousNames_.resize(report_.vertebrae.size());
  for (std::size_t i = 0; i < report_.vertebrae.size(); ++i) {
    if (previousNames_[i] != report_.vertebrae[i].name) {
      previousNames_[i] = report_.vertebrae[i].name;
      namesChanged = true;
    }
  }
  read(report_, namesChanged || !namesSeen_);
  namesSeen_ = true;
}

bool PosedRig::Read(const std::function<void(const runner::FrameReport&)>& read) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!evaluated_) {
    return false;
  }
  read(report_);
  return true;
}

void PosedRig::EvaluateRepeatedly(int frame, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (int i = 0; i < count; ++i) {
    rig_->Evaluate(frame, report_);
    if (KeepPluginFault(*rig_, "frame " + std::to_string(frame) + ": ")) {
      evaluated_ = false;
      return;
    }
  }
}

Pose PosedRig::MakeTransform(const std::string& name, const TransformPose& transform) {
  std::lock_guard<std::mutex> lock(mutex_);
  return MakeTransformPose(rig_->GetHost(), name, transform);
}

Pose PosedRig::MakeValue(const std::string& name, const GivenValue& value,
                         const std::optional<Vector3>& point) {
  std::lock_guard<std::mutex> lock(mutex_);
  return MakeValuePose(rig_->GetHost(), scene_, name, value, point);
}

void PosedRig::SetPose(const Pose& pose) {
  std::lock_guard<std::mutex> lock(mutex_);
  ApplyPose(rig_->GetHost(), pose);
  if (!pose.warning.empty()) {
    poseWarnings_.push_back(pose.warning);
  }
  KeepPose(poses_, pose);
  framePoses_.clear();
  for (const Pose& kept : poses_) {
    if (NeedsEveryFrame(kept)) {
      framePoses_.push_back(kept);
    }
  }
}

std::vector<std::string> PosedRig::Names() {
  std::lock_guard<std::mutex> lock(mutex_);
  return PosableNames(rig_->GetHost(), scene_);
}

namespace {

// Opens an output before the run, as the runner does, so that a path that cannot be written
// fails at once; it is put in place only once everything is written. "-" names a file here.
bool OpenOutput(const std::string& path, const char* what,
                std::unique_ptr<runner::OutputFile>& file, WriteError& error) {
  if (path.empty()) {
    return true;
  }
  std::string message;
  file = runner::OutputFile::Open(path == runner::kStandardOutput ? "./-" : path, what, message);
  if (file == nullptr) {
    error = {WriteError::Kind::kOutput, message};
    return false;
  }
  return true;
}

// `ending` with `first` before its own warnings.
runner::RigEnding WarningsFirst(const runner::RigEnding& ending,
                                const std::vector<runner::RigWarning>& first) {
  runner::RigEnding posed = ending;
  posed.warnings.insert(posed.warnings.begin(), first.begin(), first.end());
  return posed;
}

// Hands a run on to `sink`, with `first` before the ending's own warnings.
class PoseWarningsFirst : public runner::RigSink {
 public:
  PoseWarningsFirst(runner::RigSink& sink, const std::vector<runner::RigWarning>& first)
      : sink_(sink), first_(first) {}
  void Begin(const runner::RigHeader& header) override { sink_.Begin(header); }
  void Frame(const runner::FrameReport& frame) override { sink_.Frame(frame); }
  void End(const runner::RigEnding& ending) override { sink_.End(WarningsFirst(ending, first_)); }

 private:
  runner::RigSink& sink_;
  const std::vector<runner::RigWarning>& first_;
};

// Hands a run on to the text writer `writer`, with `first` before the ending's own warnings.
class PoseWarningsFirstInText : public runner::FrameTextWriter {
 public:
  PoseWarningsFirstInText(runner::FrameTextWriter& writer,
                          const std::vector<runner::RigWarning>& first)
      : FrameTextWriter(writer.Out()), writer_(writer), first_(first) {}
  void Begin(const runner::RigHeader& header) override { writer_.Begin(header); }
  void Frame(const runner::FrameReport& frame) override { writer_.Frame(frame); }
  void End(const runner::RigEnding& ending) override { writer_.End(WarningsFirst(ending, first_)); }
  void Follow(const runner::FrameReport& frame, runner::FrameCarry& carried) override {
    writer_.Follow(frame, carried);
  }
  void Format(const runner::FrameReport& frame, const runner::FrameCarry& carried, bool first,
              std::string& text) const override {
    writer_.Format(frame, carried, first, text);
  }

 private:
  runner::FrameTextWriter& writer_;
  const std::vector<runner::RigWarning>& first_;
};

}  // namespace

WriteError PosedRig::Write(runner::FrameRange frames, const WriteTargets& targets) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!targets.gltfPath.empty() && !runner::IsGltfFileName(targets.gltfPath)) {
    return {WriteError::Kind::kBadFileName,
            "a glTF file name ends in .glb or .gltf, got \"" + targets.gltfPath + "\""};
  }
  std::unique_ptr<runner::OutputFile> jsonFile, csvFile, svgFile, plotFile, gltfFile, htmlFile;
  WriteError failed;
  if (!OpenOutput(targets.jsonPath, "JSON report", jsonFile, failed) ||
      !OpenOutput(targets.csvPath, "CSV table", csvFile, failed) ||
      !OpenOutput(targets.svgPath, "picture", svgFile, failed) ||
      !OpenOutput(targets.plotPath, "chart", plotFile, failed) ||
      !OpenOutput(targets.gltfPath, "glTF asset", gltfFile, failed) ||
      !OpenOutput(targets.htmlPath, "viewer page", htmlFile, failed)) {
    return failed;
  }
  const bool exports = gltfFile != nullptr || htmlFile != nullptr;
  runner::RunOptions options;
  options.pluginPath = pluginPath_;
  options.frames = frames;
  // As the runner: only the picture and the exports draw the sampled curve.
  if (svgFile == nullptr && !exports) {
    options.curveSamples = 0;
  }
  // Every rig of the run, one per job, is posed as this one.
  options.jobs = targets.jobs;
  options.prepareRig = [this](runner::Rig& rig) {
    for (const Pose& pose : poses_) {
      ApplyPose(rig.GetHost(), pose);
    }
    HoldPoses(rig);
  };

  // The warnings of the values the poses kept within their range, as the runner's of the scene's.
  std::vector<runner::RigWarning> poseWarnings;
  for (const Pose& pose : poses_) {
    if (!pose.warning.empty()) {
      poseWarnings.push_back({pose.warning});
    }
  }
  runner::SinkList sinks;
  // The JSON's and the CSV's texts are made by the run: on its threads, with several jobs.
  std::optional<runner::JsonWriter> json;
  std::optional<PoseWarningsFirstInText> posedJson;
  if (jsonFile != nullptr) {
    options.frameTexts.push_back(
        &posedJson.emplace(json.emplace(jsonFile->Stream()), poseWarnings));
  }
  std::optional<runner::CsvWriter> csv;
  std::optional<PoseWarningsFirstInText> posedCsv;
  if (csvFile != nullptr) {
    options.frameTexts.push_back(&posedCsv.emplace(csv.emplace(csvFile->Stream()), poseWarnings));
  }
  runner::PictureWriter picture(targets.picture);
  if (svgFile != nullptr) {
    sinks.Add(picture);
  }
  runner::PlotWriter plot(targets.plot);
  if (plotFile != nullptr) {
    sinks.Add(plot);
  }
  runner::GltfWriter gltf(targets.gltf);
  if (exports) {
    sinks.Add(gltf);
  }
  PoseWarningsFirst posed(sinks, poseWarnings);
  const runner::RunOutcome outcome = runner::RunRig(scene_, sceneName_, options, posed);
  if (outcome.exitCode != runner::kExitSuccess) {
    // A throw in the write's rigs is kept as this rig's fault too: they load the same library
    // into this process, whose state is now unknown.
    if (outcome.pluginThrew && pluginFault_.empty()) {
      pluginFault_ = outcome.error;
    }
    return {WriteError::Kind::kRigFailed, outcome.error, outcome.exitCode};
  }
  const std::size_t warningCount = outcome.warningCount;
  if (plotFile != nullptr && !plot.Error().empty()) {
    return {WriteError::Kind::kUnknownVertebra, plot.Error()};
  }
  if (targets.warningsAsErrors && warningCount + poseWarnings.size() > 0) {
    return {WriteError::Kind::kWarnings, "the run warned " +
                                             std::to_string(warningCount + poseWarnings.size()) +
                                             " times, and warnings are errors: nothing is written"};
  }
  if (svgFile != nullptr) {
    svgFile->Stream() << picture.Svg();
  }
  if (plotFile != nullptr) {
    plotFile->Stream() << plot.Svg();
  }
  if (gltfFile != nullptr && !runner::WriteGltfAs(gltf, targets.gltfPath, gltfFile->Stream())) {
    return {WriteError::Kind::kOutput, "cannot write the glTF asset to " + targets.gltfPath +
                                           " (the stream failed, or the asset passes 4 GiB)"};
  }
  if (htmlFile != nullptr && !runner::WriteViewerPage(gltf, htmlFile->Stream())) {
    return {WriteError::Kind::kOutput, "cannot write the viewer page to " + targets.htmlPath};
  }
  std::string error;
  if (!runner::FinishAndCommit({jsonFile.get(), csvFile.get(), svgFile.get(), plotFile.get(),
                                gltfFile.get(), htmlFile.get()},
                               error)) {
    return {WriteError::Kind::kOutput, error};
  }
  return {};
}

}  // namespace zelvar_capi
