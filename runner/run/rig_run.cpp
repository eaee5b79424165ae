#include "runner/run/rig_run.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "host/host.h"
#include "runner/checks/curve_place.h"
#include "runner/checks/curve_scaling.h"
#include "runner/checks/operator_percentage.h"
#include "runner/checks/parameter_checks.h"
#include "runner/checks/placement_checks.h"
#include "runner/checks/rig_checks.h"
#include "runner/checks/spine_checks.h"
#include "runner/run/frame_text_sink.h"
#include "runner/run/parallel_run.h"
#include "runner/scene/animated_value.h"
#include "runner/scene/scene_builder.h"
#include "runner/scene/setting_kinds.h"

namespace runner {
namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<LogLine> LogSince(const host::Log& log, std::size_t start) {
  std::vector<LogLine> lines;
  for (std::size_t i = start; i < log.Entries().size(); ++i) {
    lines.push_back({log.Entries()[i].severity, log.Entries()[i].message});
  }
  return lines;
}

Vector3 ToArray(const XSI::MATH::CVector3& v) {
  return {v.GetX(), v.GetY(), v.GetZ()};
}

host::Operator* AsOperator(const host::ItemHandle& handle) {
  host::Item* item = handle.Get();
  return item != nullptr && item->Kind() == host::ItemKind::kOperator
             ? static_cast<host::Operator*>(item)
             : nullptr;
}

// The object whose global kinematic state `item` is, or null.
host::Object3D* ObjectOfState(host::Item* item) {
  if (item == nullptr || item->Kind() != host::ItemKind::kKinematicState ||
      item->Parent() == nullptr || item->Parent()->Kind() != host::ItemKind::kObject) {
    return nullptr;
  }
  return static_cast<host::Object3D*>(item->Parent());
}

// The first curve of a curve list, or null.
const host::NurbsCurve* CurveOfPrimitive(host::Item* item) {
  if (item == nullptr || item->Kind() != host::ItemKind::kPrimitive) {
    return nullptr;
  }
  host::CurveItem* curve = static_cast<host::Primitive*>(item)->Curve(0);
  return curve != nullptr ? &curve->Curve() : nullptr;
}

// The curve an operator reads on input 0 and the matrix of the curve object on input 1.
struct CurveInputs {
  const host::NurbsCurve* curve = nullptr;
  XSI::MATH::CMatrix4 matrix;
  const host::Object3D* object = nullptr;  // whose global transform `matrix` is
};

CurveInputs CurveInputsOf(const host::Operator& op) {
  CurveInputs inputs;
  inputs.curve = CurveOfPrimitive(op.InputTarget(0));
  if (host::Object3D* curveObject = ObjectOfState(op.InputTarget(1))) {
    inputs.object = curveObject;
  } else if (inputs.curve != nullptr) {
    inputs.object = static_cast<host::Object3D*>(op.InputTarget(0)->Parent());
  }
  if (inputs.object != nullptr) {
    inputs.matrix = inputs.object->GlobalTransform().GetMatrix4();
  }
  return inputs;
}

MarkedFrame MarkObject(const host::Object3D& object) {
  const XSI::MATH::CTransformation& transform = object.GlobalTransform();
  const XSI::MATH::CMatrix3 rotation = transform.GetRotationMatrix3();
  const XSI::MATH::CVector3 scaling = transform.GetScaling();
  const double scale[3] = {scaling.GetX(), scaling.GetY(), scaling.GetZ()};
  MarkedFrame mark;
  mark.label = object.Name();
  mark.position = ToArray(transform.GetTranslation());
  const XSI::MATH::CQuaternion q = transform.GetRotationQuaternion();
  mark.rotation = {q.GetX(), q.GetY(), q.GetZ(), q.GetW()};
  mark.scaling = ToArray(scaling);
  for (int axis = 0; axis < 3; ++axis) {
    for (int c = 0; c < 3; ++c) {
      mark.axes[axis][c] = rotation.GetValue(axis, c) * scale[axis];
    }
  }
  return mark;
}

// The rotation of the object whose global kinematic state `item` is; the identity for none.
Quaternion RotationOfState(host::Item* item) {
  const host::Object3D* object = ObjectOfState(item);
  if (object == nullptr) {
    return {0.0, 0.0, 0.0, 1.0};
  }
  const XSI::MATH::CQuaternion q = object->GlobalTransform().GetRotationQuaternion();
  return {q.GetX(), q.GetY(), q.GetZ(), q.GetW()};
}

// The image of the Y axis under the transform's rotation: the rig turns it along the curve.
Vector3 YAxisOf(const XSI::MATH::CTransformation& transform) {
  const XSI::MATH::CMatrix3 rotation = transform.GetRotationMatrix3();
  return {rotation.GetValue(1, 0), rotation.GetValue(1, 1), rotation.GetValue(1, 2)};
}

// Whether the Euler angles of `q` are surely finite and within a half turn either way: with no
// component above 1e10 in magnitude (nor one not a number), no product, sum or square that
// CQuaternion::GetXYZAnglesValues makes overflows into a NaN, and atan2 of numbers that are not
// NaN lies within ±π. The checks then cannot warn of the angles.
bool AnglesSurelyReportable(const Quaternion& q) {
  constexpr double kLargest = 1e10;
  return std::fabs(q[0]) <= kLargest && std::fabs(q[1]) <= kLargest &&
         std::fabs(q[2]) <= kLargest && std::fabs(q[3]) <= kLargest;
}

// Fills `pose` from the vertebra's global transform; its place is measured separately. Without
// `withAngles`, the rotation angles are worked out only where they might not be reportable.
void PoseOf(const host::Object3D& vertebra, bool written, bool withAngles, VertebraPose& pose) {
  const XSI::MATH::CTransformation& transform = vertebra.GlobalTransform();
  AssignIfChanged(pose.name, vertebra.Name());
  pose.position = ToArray(transform.GetTranslation());
  const XSI::MATH::CQuaternion q = transform.GetRotationQuaternion();
  pose.rotation = {q.GetX(), q.GetY(), q.GetZ(), q.GetW()};
  if (withAngles || !AnglesSurelyReportable(pose.rotation)) {
    const XSI::MATH::CVector3 angles = transform.GetRotationXYZAngles();
    pose.rotationDegrees = {angles.GetX() * kDegreesPerRadian, angles.GetY() * kDegreesPerRadian,
                            angles.GetZ() * kDegreesPerRadian};
  } else {
    pose.rotationDegrees = {};
  }
  pose.scaling = ToArray(transform.GetScaling());
  pose.written = written;
}

bool SameMatrix(const XSI::MATH::CMatrix4& a, const XSI::MATH::CMatrix4& b) {
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      if (a.GetValue(row, column) != b.GetValue(row, column)) {
        return false;
      }
    }
  }
  return true;
}

// Whether the two hold the same bits (a NaN is the same as itself, -0 not the same as 0).
template <typename T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether the two matrices hold the same bits: equal values may still differ in the sign of a
// zero, which can reach the results.
bool SameMatrixBits(const XSI::MATH::CMatrix4& a, const XSI::MATH::CMatrix4& b) {
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      if (!SameBits(a.GetValue(row, column), b.GetValue(row, column))) {
        return false;
      }
    }
  }
  return true;
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::string RegisteredCommands(const host::PluginRegistration& registration) {
  std::string list;
  for (const host::RegisteredItem& command : registration.commands) {
    list += (list.empty() ? "" : ", ") + command.name;
  }
  return list.empty() ? "none" : list;
}

// Runs one command of the scene; on a failure sets `outcome` and returns false.
// The kind of value an operator parameter is defined with, or none for a type not checked.
std::optional<SettingKind> KindOfDefinition(const host::ParameterDefinition* definition) {
  if (definition == nullptr) {
    return std::nullopt;
  }
  switch (definition->dataType) {
    case XSI::CValue::siBool:
      return SettingKind::kBool;
    case XSI::CValue::siInt2:
    case XSI::CValue::siInt4:
      return SettingKind::kInt;
    case XSI::CValue::siFloat:
    case XSI::CValue::siDouble:
      return SettingKind::kNumber;
    default:
      return std::nullopt;
  }
}

bool RunCommand(const CommandDescription& command, host::Host& host,
                const host::PluginRegistration& registration, const FrameRange& frames,
                std::vector<host::ItemHandle>& created,
                std::vector<std::function<void(double)>>& animation,
                std::vector<RigWarning>& warnings, RunOutcome& outcome) {
  host::CommandDefinition* definition = host.FindCommand(command.name);
  if (definition == nullptr) {
    outcome.exitCode = kExitBadCommand;
    // A plug-in that gave itself no name is named by its library.
    const std::string plugin = registration.name.empty()
                                   ? FileNameOf(registration.path) + " (which gave itself no name)"
                                   : registration.name;
    outcome.error = command.place + ": the plug-in " + plugin + " did not register a command " +
                    Quoted(command.name) + " (it registered: " + RegisteredCommands(registration) +
                    ")";
    return false;
  }
  const std::string what = command.place + " " + command.name;
  const std::size_t declared = definition->Arguments().size();
  if (command.arguments.size() != declared) {
    warnings.push_back(
        {what + ": " + std::to_string(command.arguments.size()) + " arguments given, the command " +
         "declares " + std::to_string(declared) +
         (command.arguments.size() < declared ? "; the host fills in the declared defaults"
                                              : "; the extra ones are passed on")});
  }
  XSI::CValueArray arguments;
  for (std::size_t i = 0; i < command.arguments.size(); ++i) {
    const std::string& argument = command.arguments[i];
    if (host.GetScene().Resolve(argument) == nullptr) {
      const std::string cost = MissingArgumentCost(command.name, i);
      warnings.push_back({what + ": argument " + std::to_string(i) + " " + Quoted(argument) +
                          " names no object of the scene; passed on as given" +
                          (cost.empty() ? "" : "; " + cost)});
    }
    arguments.Add(XSI::CValue(XSI::CString(argument)));
  }
  const host::CommandResult result = host.RunCommand(command.name, arguments);
  if (!result.ran) {
    outcome.exitCode = kExitBadCommand;
    outcome.error =
        what + ": the command cannot run (the plug-in has no " + command.name + "_Execute)";
    return false;
  }
  const XSI::CRef returned = result.returnValue;
  host::ItemHandle handle(returned.GetItem());
  host::Operator* op = AsOperator(handle);
  if (op == nullptr) {
    warnings.push_back({what + ": the command returned no operator"});
    if (!command.operatorParameters.empty()) {
      outcome.exitCode = kExitBadScene;
      outcome.error = what + ": its operator parameters cannot be set, as it returned no operator";
      return false;
    }
    return true;
  }
  for (const NamedParameter& parameter : command.operatorParameters) {
    if (op->FindParameter(parameter.name) == nullptr) {
      std::string known;
      for (const auto& existing : op->Parameters().All()) {
        known += (known.empty() ? "" : ", ") + existing->Name();
      }
      outcome.exitCode = kExitBadScene;
      outcome.error = parameter.place + ": the operator " + op->Type() + " has no parameter " +
                      Quoted(parameter.name) +
                      " (its parameters: " + (known.empty() ? "none" : known) + ")";
      return false;
    }
    ParameterValue given = parameter.value;
    if (const std::optional<SettingKind> kind =
            KindOfDefinition(op->DefinitionOf(parameter.name))) {
      const std::string wrong = FitToKind(given, *kind);
      if (!wrong.empty()) {
        outcome.exitCode = kExitBadScene;
        outcome.error = parameter.place + ": the parameter " + Quoted(parameter.name) +
                        " of the operator " + op->Type() + ": " + wrong;
        return false;
      }
    }
    auto value = std::make_shared<AnimatedParameter>(given);
    op->SetParameterValue(parameter.name, value->At(frames.first));
    if (!parameter.spreadByChain) {
      for (RigWarning& warning : CheckParameterRange(what, *op, parameter.name, *value, frames)) {
        warnings.push_back(std::move(warning));
      }
    }
    if (value->IsAnimated()) {
      animation.push_back([value, handle, name = parameter.name](double frame) {
        if (host::Operator* target = AsOperator(handle)) {
          target->SetParameterValue(name, value->At(frame));
        }
      });
    }
  }
  created.push_back(handle);
  return true;
}

}  // namespace

std::unique_ptr<Rig> Rig::Start(const SceneDescription& scene, const std::string& sceneName,
                                const RunOptions& options, RunOutcome& outcome) {
  std::unique_ptr<Rig> rig(new Rig());
  rig->options_ = options;
  RigHeader& header = rig->header_;
  header.sceneName = sceneName;
  const FrameRange frames = options.frames.value_or(scene.frames);
  header.firstFrame = frames.first;
  header.lastFrame = frames.last;

  for (const std::string& warning : scene.warnings) {
    rig->setupWarnings_.push_back({warning});
  }
  host::Host& host = *rig->host_;
  host.SetCurrentFrame(frames.first);
  rig->built_ = BuildScene(scene, host.GetScene(), frames.first);
  if (!rig->built_.error.empty()) {
    outcome.exitCode = kExitBadScene;
    outcome.error = sceneName + ": " + rig->built_.error;
    return nullptr;
  }

  const host::LoadResult loaded = host.LoadPlugin(options.pluginPath);
  if (!loaded.ok) {
    outcome.exitCode = kExitPluginFailed;
    outcome.error = loaded.error;
    return nullptr;
  }
  rig->pluginId_ = loaded.pluginId;
  // A command's Init that threw while the library loaded.
  if (!host.PluginFault().empty()) {
    EndOnPluginThrow(outcome, host.PluginFault());
    return nullptr;
  }
  const host::PluginRegistration& registration = host.FindPlugin(loaded.pluginId)->Record();
  header.pluginName = registration.name;
  header.pluginVersion = registration.versionMajor && registration.versionMinor
                             ? std::to_string(*registration.versionMajor) + "." +
                                   std::to_string(*registration.versionMinor)
                             : "unknown";
  header.pluginFile = FileNameOf(options.pluginPath);
  // The 32-bit plug-in registers 1.5 and places vertebrae by its arithmetic.
  rig->release_ = header.pluginVersion == "1.5" ? spine::Release::V1_5 : spine::Release::V1_7;
  for (const std::string& missing : loaded.missingCallbacks) {
    rig->setupWarnings_.push_back({"the plug-in does not export " + missing});
  }

  // What each command made, by the operators created while it ran, for the rig checks.
  std::vector<CommandRun> runs;
  for (const CommandDescription& command : scene.commands) {
    const auto& operators = host.GetScene().Operators();
    const std::size_t before = operators.size();
    const bool ran = RunCommand(command, host, registration, frames, rig->created_,
                                rig->built_.animation, rig->setupWarnings_, outcome);
    // A throw from the command (or from an operator's Define that it ran) outranks what the
    // command's failure would say.
    if (!host.PluginFault().empty()) {
      EndOnPluginThrow(outcome, sceneName + ": " + command.place + " " + command.name + ": " +
                                    host.PluginFault());
      return nullptr;
    }
    if (!ran) {
      outcome.error = sceneName + ": " + outcome.error;
      return nullptr;
    }
    CommandRun& run = runs.emplace_back(CommandRun{&command, {}});
    for (std::size_t i = before; i < operators.size(); ++i) {
      run.made.emplace_back(operators[i].get());
    }
  }
  for (RigWarning& warning : CheckRig(host, runs)) {
    rig->setupWarnings_.push_back(std::move(warning));
  }
  header.setupLog = LogSince(host.GetLog(), 0);
  rig->ResolveOperators();
  return rig;
}

// One curve as the vertebrae of this frame see it.
struct Rig::CurveEntry {
  const host::NurbsCurve* curve;
  std::uint64_t revision;
  XSI::MATH::CMatrix4 matrix;
  WorldCurve world;
  std::uint64_t id;  // new for each sampling built, kept while it is reused
};

// A vertebra's place as last measured: the same sampling, position and hint give it again, when
// no tie between passes was asked about.
struct Rig::PlaceMemo {
  std::uint64_t curve = 0;  // the CurveEntry's id; 0 for none
  Vector3 position{};
  double hint = 0.0;
  CurvePlace place;
};

// The runner tells writes apart by the states' write counts, so the host keeps no copy of them.
Rig::Rig() : host_(std::make_unique<host::Host>(host::HostOptions{nullptr, false})) {}

Rig::~Rig() = default;

void Rig::ResolveOperators() {
  written_.assign(created_.size(), 0);
  writesBefore_.assign(created_.size(), 0);
  writtenStates_.assign(created_.size(), host::ItemHandle());
  chainNames_.assign(created_.size(), ChainName{});
  for (std::size_t i = 0; i < created_.size(); ++i) {
    const host::Operator* op = AsOperator(created_[i]);
    if (op != nullptr && ObjectOfState(op->OutputTarget()) != nullptr) {
      writtenStates_[i] = host::ItemHandle(op->OutputTarget());
    }
  }
}

host::KinematicState* Rig::WrittenState(std::size_t op) const {
  host::Item* item = writtenStates_[op].Get();
  return item != nullptr ? static_cast<host::KinematicState*>(item) : nullptr;
}

std::size_t Rig::WorldCurveIndex(const host::NurbsCurve& curve, const XSI::MATH::CMatrix4& matrix) {
  // A rig has one curve or a few, so a short search finds it.
  for (std::size_t i = 0; i < curves_.size(); ++i) {
    if (curves_[i].curve == &curve && SameMatrix(curves_[i].matrix, matrix)) {
      return i;
    }
  }
  // A curve of the same revision has the same geometry and arc-length table, so its sampling
  // is the one the frame before built.
  for (CurveEntry& entry : previousCurves_) {
    if (entry.curve == &curve && entry.revision == curve.Revision() &&
        SameMatrixBits(entry.matrix, matrix)) {
      curves_.push_back(std::move(entry));
      entry.curve = nullptr;  // taken: matches nothing more
      return curves_.size() - 1;
    }
  }
  curves_.push_back(
      CurveEntry{&curve, curve.Revision(), matrix, WorldCurve(curve, matrix), ++curvesBuilt_});
  return curves_.size() - 1;
}

const Rig::CurveEntry* Rig::FrameCurveOf(const host::Operator& op) {
  // The vertebrae of a chain read one curve: an operator's inputs are looked up once per frame
  // for all operators that read the same ones. An item's serial names it without a lookup.
  auto serialOf = [&](int input) {
    return input < op.InputCount() ? op.InputHandle(input).Serial() : 0;
  };
  const std::uint64_t primitive = serialOf(0);
  const std::uint64_t object = serialOf(1);
  auto read = std::find_if(curveReads_.begin(), curveReads_.end(), [&](const CurveRead& r) {
    return r.primitive == primitive && r.object == object;
  });
  if (read == curveReads_.end()) {
    const CurveInputs inputs = CurveInputsOf(op);
    const bool hasCurve = inputs.curve != nullptr;
    curveReads_.push_back(CurveRead{primitive, object, hasCurve,
                                    hasCurve ? WorldCurveIndex(*inputs.curve, inputs.matrix) : 0,
                                    inputs.object});
    read = curveReads_.end() - 1;
  }
  return read->hasCurve ? &curves_[read->world] : nullptr;
}

host::EvaluationReport Rig::Pose(int frame) {
  host::Host& host = *host_;
  // The lines of earlier frames went into their reports; the log keeps only this frame's.
  host.GetLog().Clear();
  host.SetCurrentFrame(frame);
  for (const auto& setter : built_.animation) {
    setter(frame);
  }
  host.Observed().ClearWrites();
  for (std::size_t i = 0; i < writtenStates_.size(); ++i) {
    if (const host::KinematicState* state = WrittenState(i)) {
      writesBefore_[i] = state->WriteCount();
    }
  }
  host::EvaluationReport evaluation = host.Evaluate();
  lastWhole_ = evaluation.failed == 0;
  for (std::size_t i = 0; i < writtenStates_.size(); ++i) {
    const host::KinematicState* state = WrittenState(i);
    written_[i] = state != nullptr && state->WriteCount() != writesBefore_[i];
    lastWhole_ = lastWhole_ && (state == nullptr || written_[i] != 0);
  }
  lastFrame_ = frame;
  return evaluation;
}

bool Rig::Resume(int frame) {
  if (Follows(frame)) {
    return true;
  }
  const long long before = static_cast<long long>(frame) - 1;
  if (!lastFrame_) {
    // The operators' Init runs on their first evaluation: its lines belong to the run's first
    // frame, not to this rig's. What this evaluation reads was warned of in its own frame.
    Pose(static_cast<int>(before));
    missingReadsReported_ = host_->Observed().missingParameterReads.size();
  } else {
    // The keyed values are all this rig needs of the frames between: every Update succeeded and
    // wrote its vertebra in the frame measured, else the caller cannot use it.
    for (const auto& setter : built_.animation) {
      setter(static_cast<double>(before));
    }
  }
  const bool refused = !built_.animationWarnings->empty();
  built_.animationWarnings->clear();
  return !refused;
}

bool Rig::CatchUp(int frame) {
  for (long long before = header_.firstFrame; before < frame && PluginFault().empty(); ++before) {
    Pose(static_cast<int>(before));
  }
  if (!PluginFault().empty()) {
    return false;
  }
  // What those frames found was told in their own reports.
  built_.animationWarnings->clear();
  missingReadsReported_ = host_->Observed().missingParameterReads.size();
  return true;
}

FrameReport Rig::Evaluate(int frame) {
  FrameReport report;
  Evaluate(frame, report);
  return report;
}

void Rig::Evaluate(int frame, FrameReport& report) {
  Measure(frame, report, findings_);
  checks_.Check(report, findings_);
}

void Rig::Measure(int frame, FrameReport& report, FrameFindings& findings) {
  host::Host& host = *host_;
  const host::EvaluationReport evaluation = Pose(frame);
  report.frame = frame;
  findings.cyclic = evaluation.cyclic;
  findings.keyed.clear();
  for (RigWarning& warning : *built_.animationWarnings) {
    findings.keyed.push_back(std::move(warning));
  }
  built_.animationWarnings->clear();
  findings.missing.clear();
  const std::size_t missingStart = missingReadsReported_;
  std::vector<RigWarning> missing;
  WarnMissingParameters(host.Observed(), host.GetScene(), frame, missingReadsReported_, missing);
  for (std::size_t i = 0; i < missing.size(); ++i) {
    const host::MissingParameterRead& read =
        host.Observed().missingParameterReads[missingStart + i];
    findings.missing.push_back({read.set, read.parameter, std::move(missing[i])});
  }
  report.warnings.clear();

  previousCurves_.swap(curves_);
  curves_.clear();
  curveReads_.clear();
  report.drivers.clear();
  std::size_t vertebraCount = 0;
  double previousPercentage = 0.0;
  const host::Operator* spline = nullptr;
  const host::Operator* firstAlive = nullptr;
  for (std::size_t i = 0; i < created_.size(); ++i) {
    const host::Operator* op = AsOperator(created_[i]);
    if (op == nullptr) {
      continue;
    }
    if (firstAlive == nullptr) {
      firstAlive = op;
    }
    const host::Object3D* vertebra = ObjectOfState(op->OutputTarget());
    if (vertebra == nullptr) {
      if (spline == nullptr && op->InputPorts().size() >= 4) {
        spline = op;
      }
      const host::Item* blob = op->OutputTarget();
      if (blob != nullptr && blob->Kind() == host::ItemKind::kBlob &&
          op->InputPorts().size() >= 4) {
        report.drivers.push_back({NameOfBlob(i, *blob), RotationOfState(op->InputTarget(2)),
                                  RotationOfState(op->InputTarget(3))});
      }
      continue;
    }
    if (vertebraCount == report.vertebrae.size()) {
      report.vertebrae.emplace_back();
    }
    VertebraPose& pose = report.vertebrae[vertebraCount++];
    PoseOf(*vertebra, written_[i] != 0, rotationAnglesReported_, pose);
    if (const host::Item* blob = op->InputTarget(2)) {
      AssignIfChanged(pose.chain, NameOfBlob(i, *blob));
    } else {
      pose.chain.clear();
    }
    // The place along the curve is measured, not recomputed from the settings: the percentage of
    // the curve point nearest to where the operator put the vertebra. Where the curve passes
    // there twice (the seam of a closed curve, a crossing), the percentage the operator's own
    // settings give decides, then the curve's direction and the vertebra before it. A vertebra
    // not written in this frame has no place.
    pose.percentage = std::numeric_limits<double>::quiet_NaN();
    pose.curveDirection = {};
    const CurveEntry* entry = pose.written ? FrameCurveOf(*op) : nullptr;
    pose.onCurve = entry != nullptr;
    if (entry != nullptr) {
      if (placeMemos_.size() < vertebraCount) {
        placeMemos_.resize(vertebraCount);
      }
      PlaceMemo& memo = placeMemos_[vertebraCount - 1];
      if (memo.curve != entry->id || !SameBits(memo.position, pose.position) ||
          !SameBits(memo.hint, previousPercentage)) {
        auto intended = [op, release = release_] { return OperatorPercentage(*op, release); };
        auto direction = [vertebra] { return YAxisOf(vertebra->GlobalTransform()); };
        memo.place = entry->world.NearestPlace(pose.position, previousPercentage,
                                               PlaceTieBreaks{intended, direction});
        // A place that a tie decided may come out otherwise next time: it is measured again.
        memo.curve = memo.place.tiesAsked ? 0 : entry->id;
        memo.position = pose.position;
        memo.hint = previousPercentage;
      }
      const CurvePlace& place = memo.place;
      pose.percentage = place.percentage;
      if (std::isfinite(place.percentage)) {
        pose.curveDirection = place.direction;
        previousPercentage = place.percentage;
      }
    }
  }
  report.vertebrae.resize(vertebraCount);

  // The picture shows the curve, base and target that the spline operator reads; without one,
  // the curve of the first operator still alive.
  report.curvePoints.clear();
  report.curveName.clear();
  const host::Operator* curveReader = spline != nullptr ? spline : firstAlive;
  if (curveReader != nullptr && options_.curveSamples >= 2) {
    const CurveInputs curve = CurveInputsOf(*curveReader);
    if (curve.curve != nullptr) {
      report.curvePoints = SampleCurve(*curve.curve, curve.matrix, options_.curveSamples);
      report.curveName = curveReader->InputTarget(0)->Parent()->Name();
    }
  }
  report.marks.clear();
  if (spline != nullptr) {
    for (int input : {2, 3}) {
      if (const host::Object3D* object = ObjectOfState(spline->InputTarget(input))) {
        report.marks.push_back(MarkObject(*object));
      }
    }
  }
  report.log = LogSince(host.GetLog(), 0);
  findings.curveScaling.clear();
  WarnUnevenCurveScaling(frame, findings.curveScaling);
}

void Rig::WarnUnevenCurveScaling(int frame, std::vector<RigWarning>& warnings) const {
  for (std::size_t i = 0; i < curveReads_.size(); ++i) {
    const host::Object3D* object = curveReads_[i].curveObject;
    const bool seen =
        std::any_of(curveReads_.begin(), curveReads_.begin() + static_cast<long>(i),
                    [&](const CurveRead& read) { return read.curveObject == object; });
    if (!curveReads_[i].hasCurve || object == nullptr || seen) {
      continue;
    }
    if (std::optional<RigWarning> warning = CheckCurveScaling(
            object->Name(), ToArray(object->GlobalTransform().GetScaling()), frame)) {
      warnings.push_back(std::move(*warning));
    }
  }
}

const std::string& Rig::NameOfBlob(std::size_t op, const host::Item& blob) {
  ChainName& chain = chainNames_[op];
  if (chain.blob.Serial() != blob.Serial()) {
    // Items keep their names, so a blob's full name is made once, not on every frame.
    chain.blob = host::ItemHandle(const_cast<host::Item*>(&blob));
    chain.name = blob.FullName();
  }
  return chain.name;
}

void Rig::MarkReadsOf(const Rig& other) {
  for (const host::ItemHandle& handle : other.created_) {
    const host::Operator* op = AsOperator(handle);
    if (op == nullptr) {
      continue;
    }
    for (const auto& port : op->InputPorts()) {
      const host::Item* target = port->Target();
      if (target == nullptr || target->Kind() != host::ItemKind::kPropertySet) {
        continue;
      }
      const host::Item* mine = host_->GetScene().Resolve(target->FullName());
      if (mine == nullptr || mine->Kind() != host::ItemKind::kPropertySet) {
        continue;
      }
      for (const auto& parameter :
           static_cast<const host::PropertySet*>(target)->Parameters().All()) {
        if (parameter->WasRead()) {
          if (const host::Parameter* same =
                  static_cast<const host::PropertySet*>(mine)->FindParameter(parameter->Name())) {
            same->MarkRead();
          }
        }
      }
    }
  }
}

const std::string& Rig::PluginFault() const {
  return host_->PluginFault();
}

RigEnding Rig::Finish() {
  return Finish(checks_, {});
}

RigEnding Rig::Finish(InOrderChecks& checks, const std::vector<Rig*>& others) {
  RigEnding ending;
  for (const Rig* other : others) {
    MarkReadsOf(*other);
  }
  // Before unloading, which removes the operators that say which property sets they read.
  std::vector<RigWarning> unread;
  WarnUnreadParameters(created_, checks.MissingReads(), unread);
  for (RigWarning& warning : unread) {
    checks.AddAtEnd(std::move(warning));
  }
  if (pluginId_ != 0) {
    const std::size_t teardownStart = host_->GetLog().Entries().size();
    host_->UnloadPlugin(pluginId_);
    pluginId_ = 0;
    ending.teardownLog = LogSince(host_->GetLog(), teardownStart);
  }
  // Setup warnings first, then what the evaluations found, then the checks, each in frame order.
  ending.warnings = setupWarnings_;
  for (RigWarning& warning : checks.Listed()) {
    ending.warnings.push_back(std::move(warning));
  }
  return ending;
}

RunOutcome RunRig(const SceneDescription& scene, const std::string& sceneName,
                  const RunOptions& options, RigSink& sink) {
  if (options.jobs > 1) {
    return RunRigInParallel(scene, sceneName, options, sink);
  }
  if (!options.frameTexts.empty()) {
    // With one job each text writer is a sink after the others, its texts made on two threads of
    // its own (a choice: a frame's JSON text costs more than its evaluation, so one thread alone
    // would hold the run back).
    SinkList sinks;
    sinks.Add(sink);
    std::vector<std::unique_ptr<FrameTextSink>> textThreads;
    for (FrameTextWriter* writer : options.frameTexts) {
      sinks.Add(*textThreads.emplace_back(std::make_unique<FrameTextSink>(*writer, 2)));
    }
    RunOptions alone = options;
    alone.frameTexts.clear();
    return RunRig(scene, sceneName, alone, sinks);
  }
  RunOutcome outcome;
  std::unique_ptr<Rig> rig = Rig::Start(scene, sceneName, options, outcome);
  if (rig == nullptr) {
    return outcome;
  }
  if (options.prepareRig) {
    options.prepareRig(*rig);
  }
  rig->SetRotationAnglesReported(sink.ReadsRotationAngles());
  const RigHeader& header = rig->Header();
  sink.Begin(header);
  FrameReport report;
  // The loop counts frames, so that a range ending at the largest int cannot overflow.
  for (std::size_t i = 0; i < header.FrameCount(); ++i) {
    if (options.stop != nullptr && options.stop->load()) {
      outcome.stopped = true;
      return outcome;
    }
    const int frame = static_cast<int>(header.firstFrame + static_cast<long long>(i));
    rig->Evaluate(frame, report);
    // A plug-in that threw is in a state no one knows, and a host would have ended there: the
    // run ends, its frame unreported (a choice: not carried on as a failed evaluation).
    if (!rig->PluginFault().empty()) {
      EndOnPluginThrow(outcome, "frame " + std::to_string(frame) + ": " + rig->PluginFault());
      return outcome;
    }
    sink.Frame(report);
  }
  const RigEnding ending = rig->Finish();
  if (!rig->PluginFault().empty()) {
    EndOnPluginThrow(outcome, "unloading the plug-in: " + rig->PluginFault());
    return outcome;
  }
  outcome.warningCount = rig->WarningCount();
  sink.End(ending);
  return outcome;
}

}  // namespace runner
