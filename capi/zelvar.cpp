// The C interface (include/zelvar/zelvar.h): a thin front end over the runner's library. Each
// entry point checks its arguments, hands the work to a PosedRig or the scene reader, and turns
// every failure, thrown or returned, into a status and a message kept on the rig or the thread.
#include "zelvar/zelvar.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capi/frame_buffers.h"
#include "capi/posed_rig.h"
#include "capi/rig_pose.h"
#include "runner/outputs/obj_mesh.h"
#include "runner/run/parallel_run.h"
#include "runner/run/plugin_location.h"
#include "runner/scene/scene_reader.h"

struct zelvar_scene {
  runner::SceneDescription description;
  std::string name;  // the file's path as given, or the text's origin
};

struct zelvar_rig {
  std::unique_ptr<zelvar_capi::PosedRig> posed;
  std::string error;
  std::string frameLog;  // the last frame's log messages, each ended by a NUL
  zelvar_fault fault = ZELVAR_FAULT_NONE;
  std::vector<std::string> settableNames;
  std::vector<std::string> setWarnings;
};

namespace {

using zelvar_capi::Pose;
using zelvar_capi::PoseError;

// What failed in a call: its status, fault and message.
struct Failure {
  zelvar_status status;
  zelvar_fault fault;
  std::string message;
};

// The last failure of a call without a rig on this thread, and of a scene read.
struct ThreadError {
  std::string message;
  zelvar_fault fault = ZELVAR_FAULT_NONE;
  std::string place;
  std::string sceneMessage;
  std::size_t line = 0;
  std::size_t column = 0;
};
thread_local ThreadError threadError;

zelvar_status FailThread(zelvar_status status, zelvar_fault fault, std::string message) {
  threadError = ThreadError{};
  threadError.message = std::move(message);
  threadError.fault = fault;
  return status;
}

zelvar_status FailRig(zelvar_rig* rig, const Failure& failure) {
  rig->error = failure.message;
  rig->fault = failure.fault;
  return failure.status;
}

// Runs `work` for `rig`, returning ZELVAR_OK or the status of what failed; nothing thrown leaves.
template <typename Work>
zelvar_status OnRig(zelvar_rig* rig, const char* what, Work&& work) {
  if (rig == nullptr) {
    return FailThread(ZELVAR_ERROR_USAGE, ZELVAR_FAULT_NULL_ARGUMENT,
                      std::string(what) + ": the rig is null");
  }
  try {
    // A plug-in that threw is in an unknown state: as zelvar-rig ends its run there, the rig takes
    // no call after it (a choice: setting and naming are refused too, not only evaluating).
    if (const std::string fault = rig->posed->PluginFault(); !fault.empty()) {
      return FailRig(
          rig, {ZELVAR_ERROR_PLUGIN, ZELVAR_FAULT_NONE,
                std::string(what) + ": the plug-in threw before and its state is " +
                    "unknown, so the rig takes no more calls; open it again (" + fault + ")"});
    }
    std::optional<Failure> failure = work(*rig);
    if (const std::string fault = rig->posed->PluginFault(); !fault.empty()) {
      return FailRig(rig, {ZELVAR_ERROR_PLUGIN, ZELVAR_FAULT_NONE, fault});
    }
    if (failure) {
      return FailRig(rig, *failure);
    }
    rig->error.clear();
    rig->fault = ZELVAR_FAULT_NONE;
    return ZELVAR_OK;
  } catch (const PoseError& error) {
    const zelvar_fault fault =
        error.kind == PoseError::Kind::kUnknownName       ? ZELVAR_FAULT_UNKNOWN_NAME
        : error.kind == PoseError::Kind::kIndexOutOfRange ? ZELVAR_FAULT_INDEX_OUT_OF_RANGE
                                                          : ZELVAR_FAULT_WRONG_TYPE;
    return FailRig(rig, {ZELVAR_ERROR_USAGE, fault, error.message});
  } catch (const std::bad_alloc&) {
    return FailRig(
        rig, {ZELVAR_ERROR_INTERNAL, ZELVAR_FAULT_NONE, std::string(what) + ": out of memory"});
  } catch (const std::exception& error) {
    return FailRig(
        rig, {ZELVAR_ERROR_INTERNAL, ZELVAR_FAULT_NONE, std::string(what) + ": " + error.what()});
  } catch (...) {
    return FailRig(rig, {ZELVAR_ERROR_INTERNAL, ZELVAR_FAULT_NONE,
                         std::string(what) + ": an unknown failure"});
  }
}

// Runs `work`, which has no rig, turning anything thrown into ZELVAR_ERROR_INTERNAL.
template <typename Work>
zelvar_status OnThread(const char* what, Work&& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return FailThread(ZELVAR_ERROR_INTERNAL, ZELVAR_FAULT_NONE,
                      std::string(what) + ": out of memory");
  } catch (const std::exception& error) {
    return FailThread(ZELVAR_ERROR_INTERNAL, ZELVAR_FAULT_NONE,
                      std::string(what) + ": " + error.what());
  } catch (...) {
    return FailThread(ZELVAR_ERROR_INTERNAL, ZELVAR_FAULT_NONE,
                      std::string(what) + ": an unknown failure");
  }
}

std::optional<Failure> Usage(zelvar_fault fault, std::string message) {
  return Failure{ZELVAR_ERROR_USAGE, fault, std::move(message)};
}

// Reads a scene into `*scene`, keeping the reader's error parts on the thread on a failure.
zelvar_status ReadScene(runner::SceneReadResult read, std::string name, zelvar_scene** scene) {
  if (!read.scene) {
    FailThread(ZELVAR_ERROR_SCENE, ZELVAR_FAULT_NONE, read.error);
    threadError.place = read.place;
    threadError.sceneMessage = read.message;
    threadError.line = read.line;
    threadError.column = read.column;
    return ZELVAR_ERROR_SCENE;
  }
  *scene = new zelvar_scene{std::move(*read.scene), std::move(name)};
  threadError = ThreadError{};
  return ZELVAR_OK;
}

// The folder this library was loaded from, its links resolved; empty when unknown.
std::filesystem::path LibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&zelvar_version), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  std::error_code error;
  const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, error);
  return error ? std::filesystem::path() : library.parent_path();
}

// The library a plug-in argument stands for: a name looked up beside this library (installed:
// the plug-in folder; in the Python package: its `plugins` folder; in the build tree: the
// plug-ins' build folder), or a path as given.
runner::PluginChoice ChoosePlugin(const char* plugin) {
  std::string value;
  if (plugin != nullptr) {
    value = plugin;
  } else {
#ifdef ZELVAR_DEFAULT_PLUGIN
    value = ZELVAR_DEFAULT_PLUGIN;
#else
    return {"", "this build has no plug-in library; give one by its path"};
#endif
  }
  std::filesystem::path folder;
  if (runner::IsPluginName(value)) {
    folder = runner::FindPluginFolder(
        LibraryFolder(), {ZELVAR_INSTALLED_PLUGIN_FOLDER, "plugins", ZELVAR_BUILT_PLUGIN_FOLDER});
  }
  return runner::ChoosePlugin(value, folder);
}

std::optional<Failure> CheckFrames(const zelvar_frame_range& frames) {
  const long long count = static_cast<long long>(frames.last) - frames.first + 1;
  if (count < 1 || count > runner::kMaxFramesInRange) {
    return Usage(ZELVAR_FAULT_WRONG_VALUE,
                 "frames " + std::to_string(frames.first) + " to " + std::to_string(frames.last) +
                     ": the last frame is at least the first, and a range holds at most " +
                     std::to_string(runner::kMaxFramesInRange) + " frames");
  }
  return std::nullopt;
}

zelvar_status OpenRig(const zelvar_scene& scene, const char* plugin,
                      const zelvar_frame_range* frames, zelvar_rig** rig) {
  runner::FrameRange range = scene.description.frames;
  if (frames != nullptr) {
    if (std::optional<Failure> failure = CheckFrames(*frames)) {
      return FailThread(failure->status, failure->fault, failure->message);
    }
    range = {frames->first, frames->last};
  }
  const runner::PluginChoice chosen = ChoosePlugin(plugin);
  if (chosen.path.empty()) {
    return FailThread(ZELVAR_ERROR_PLUGIN, ZELVAR_FAULT_NONE, chosen.error);
  }
  runner::RunOutcome outcome;
  std::unique_ptr<zelvar_capi::PosedRig> posed =
      zelvar_capi::PosedRig::Start(scene.description, scene.name, chosen.path, range, outcome);
  if (posed == nullptr) {
    return FailThread(static_cast<zelvar_status>(outcome.exitCode), ZELVAR_FAULT_NONE,
                      outcome.error);
  }
  auto opened = std::make_unique<zelvar_rig>();
  opened->posed = std::move(posed);
  *rig = opened.release();
  threadError = ThreadError{};
  return ZELVAR_OK;
}

// The checks of the C caller's values that the pose makers leave to their callers.
bool AllFinite(const double* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) {
      return false;
    }
  }
  return true;
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// What the caller wrote, as the library writes it when the caller gives nothing.
std::string Written(const zelvar_setting& setting) {
  if (setting.written != nullptr) {
    return setting.written;
  }
  switch (setting.type) {
    case ZELVAR_VALUE_BOOL:
      return setting.boolean != 0 ? "true" : "false";
    case ZELVAR_VALUE_INT:
      return std::to_string(setting.integer);
    case ZELVAR_VALUE_DOUBLE: {
      char text[32];
      std::snprintf(text, sizeof text, "%.17g", setting.number);
      return text;
    }
    case ZELVAR_VALUE_TEXT:
      return setting.text != nullptr ? Quoted(setting.text) : "null";
    default:
      return "";
  }
}

template <std::size_t N>
std::array<double, N> Array(const double (&values)[N]) {
  std::array<double, N> array{};
  for (std::size_t i = 0; i < N; ++i) {
    array[i] = values[i];
  }
  return array;
}

// The pose that `setting` asks for, made against the rig; a failure says why.
std::optional<Failure> MakePose(zelvar_capi::PosedRig& posed, const zelvar_setting& setting,
                                Pose& pose) {
  if (setting.name == nullptr) {
    return Usage(ZELVAR_FAULT_NULL_ARGUMENT, "a setting's name is null");
  }
  const std::string name = setting.name;
  const std::string quoted = Quoted(name);
  if (setting.type == ZELVAR_VALUE_TRANSFORM) {
    const zelvar_transform& given = setting.transform;
    const unsigned all = ZELVAR_TRANSLATION | ZELVAR_ROTATION | ZELVAR_QUATERNION | ZELVAR_SCALING;
    if (given.parts == 0 || (given.parts & ~all) != 0) {
      return Usage(ZELVAR_FAULT_WRONG_VALUE, quoted +
                                                 ": a transform's parts are a sum of "
                                                 "ZELVAR_TRANSLATION, ZELVAR_ROTATION, "
                                                 "ZELVAR_QUATERNION and ZELVAR_SCALING");
    }
    zelvar_capi::TransformPose transform;
    if (given.parts & ZELVAR_TRANSLATION)
      transform.translation = Array(given.translation);
    if (given.parts & ZELVAR_ROTATION)
      transform.rotationDegrees = Array(given.rotation);
    if (given.parts & ZELVAR_QUATERNION)
      transform.quaternion = Array(given.quaternion);
    if (given.parts & ZELVAR_SCALING)
      transform.scaling = Array(given.scaling);
    for (const auto* part :
         {&transform.translation, &transform.rotationDegrees, &transform.scaling}) {
      if (*part && !AllFinite(part->value().data(), 3)) {
        return Usage(ZELVAR_FAULT_WRONG_VALUE,
                     quoted + ": the components of a transform must be finite");
      }
    }
    if (transform.quaternion) {
      const zelvar_capi::Quaternion& q = *transform.quaternion;
      if (!AllFinite(q.data(), 4)) {
        return Usage(ZELVAR_FAULT_WRONG_VALUE,
                     quoted + ": the components of a transform must be finite");
      }
      if (q[0] == 0.0 && q[1] == 0.0 && q[2] == 0.0 && q[3] == 0.0) {
        return Usage(ZELVAR_FAULT_WRONG_VALUE, "a quaternion of length 0 is no rotation");
      }
    }
    pose = posed.MakeTransform(name, transform);
    return std::nullopt;
  }
  zelvar_capi::GivenValue given;
  given.written = Written(setting);
  std::optional<zelvar_capi::Vector3> point;
  switch (setting.type) {
    case ZELVAR_VALUE_BOOL:
      given.type = zelvar_capi::GivenValue::Type::kBool;
      given.boolean = setting.boolean != 0;
      break;
    case ZELVAR_VALUE_INT:
      given.type = zelvar_capi::GivenValue::Type::kInt;
      given.integer = setting.integer;
      break;
    case ZELVAR_VALUE_DOUBLE:
      given.type = zelvar_capi::GivenValue::Type::kDouble;
      given.number = setting.number;
      break;
    case ZELVAR_VALUE_TEXT:
      if (setting.text == nullptr) {
        return Usage(ZELVAR_FAULT_NULL_ARGUMENT, quoted + ": the text is null");
      }
      given.type = zelvar_capi::GivenValue::Type::kText;
      given.text = setting.text;
      break;
    case ZELVAR_VALUE_KEYS:
      given.type = zelvar_capi::GivenValue::Type::kKeys;
      if (setting.key_count == 0 || setting.keys == nullptr) {
        return Usage(ZELVAR_FAULT_WRONG_VALUE,
                     quoted + ": expected at least one key, got " +
                         (given.written.empty() ? "none" : given.written));
      }
      for (std::size_t i = 0; i < setting.key_count; ++i) {
        const runner::AnimationKey key{setting.keys[2 * i], setting.keys[2 * i + 1]};
        if (!std::isfinite(key.frame) || !std::isfinite(key.value)) {
          return Usage(ZELVAR_FAULT_WRONG_VALUE,
                       quoted + ": the keys of " + given.written + " must be finite");
        }
        if (!given.keys.empty() && !(key.frame > given.keys.back().frame)) {
          return Usage(ZELVAR_FAULT_WRONG_VALUE,
                       quoted + ": keys must be in strictly increasing percentage order, got " +
                           given.written);
        }
        given.keys.push_back(key);
      }
      break;
    case ZELVAR_VALUE_POINT:
      if (!AllFinite(setting.point, 3)) {
        return Usage(ZELVAR_FAULT_WRONG_VALUE,
                     quoted + ": the components of a point must be finite");
      }
      given.type = zelvar_capi::GivenValue::Type::kPoint;
      point = Array(setting.point);
      break;
    default:
      return Usage(ZELVAR_FAULT_WRONG_TYPE,
                   quoted + ": no value type " + std::to_string(static_cast<int>(setting.type)));
  }
  pose = posed.MakeValue(name, given, point);
  return std::nullopt;
}

zelvar_status SetMany(zelvar_rig* rig, const zelvar_setting* settings, std::size_t count) {
  return OnRig(rig, "zelvar_rig_set_many", [&](zelvar_rig& open) -> std::optional<Failure> {
    open.setWarnings.clear();
    if (settings == nullptr && count > 0) {
      return Usage(ZELVAR_FAULT_NULL_ARGUMENT, "zelvar_rig_set_many: the settings are null");
    }
    // Every pose is made before any is applied, so that a failure sets nothing.
    std::vector<Pose> poses(count);
    for (std::size_t i = 0; i < count; ++i) {
      if (std::optional<Failure> failure = MakePose(*open.posed, settings[i], poses[i])) {
        return failure;
      }
    }
    for (const Pose& pose : poses) {
      open.posed->SetPose(pose);
      if (!pose.warning.empty()) {
        open.setWarnings.push_back(pose.warning);
      }
    }
    return std::nullopt;
  });
}

zelvar_setting Setting(const char* name, zelvar_value_type type) {
  zelvar_setting setting{};
  setting.name = name;
  setting.type = type;
  return setting;
}

const char* Item(const std::vector<std::string>& list, std::size_t index) {
  return index < list.size() ? list[index].c_str() : nullptr;
}

const char* LogItem(const std::vector<runner::LogLine>& lines, std::size_t index, int* severity) {
  if (index >= lines.size()) {
    return nullptr;
  }
  if (severity != nullptr) {
    *severity = lines[index].severity;
  }
  return lines[index].message.c_str();
}

// The rig's last report, read under its lock; null before the first frame. The report's strings
// stay as they are until the rig's next evaluation.
const runner::FrameReport* LastReport(const zelvar_rig* rig) {
  const runner::FrameReport* report = nullptr;
  if (rig != nullptr) {
    rig->posed->Read([&report](const runner::FrameReport& read) { report = &read; });
  }
  return report;
}

std::optional<Failure> CopyFrame(const runner::FrameReport& report,
                                 const zelvar_frame_buffers* buffers, zelvar_frame_info* info,
                                 bool namesChanged) {
  if (info != nullptr) {
    *info = zelvar_frame_info{report.vertebrae.size(), report.warnings.size(), report.log.size(),
                              namesChanged ? 1 : 0};
  }
  if (buffers == nullptr) {
    return std::nullopt;
  }
  if (report.vertebrae.size() > buffers->capacity) {
    return Usage(ZELVAR_FAULT_BUFFER_TOO_SMALL, "frame " + std::to_string(report.frame) + " has " +
                                                    std::to_string(report.vertebrae.size()) +
                                                    " vertebrae, more than the buffers hold (" +
                                                    std::to_string(buffers->capacity) + ")");
  }
  zelvar_capi::CopyFrame(report, *buffers);
  return std::nullopt;
}

// The skin's options into `gltf`, checked as zelvar-rig checks --gltf-skin's; the mesh file read.
std::optional<Failure> SkinOptions(const zelvar_write_options& options,
                                   const zelvar_frame_range* frames, zelvar_rig& open,
                                   runner::GltfOptions& gltf) {
  const std::string mesh = options.mesh != nullptr ? options.mesh : "";
  if (options.skin == 0 && (!mesh.empty() || options.has_rest_frame != 0)) {
    return Usage(ZELVAR_FAULT_WRONG_VALUE, "mesh and rest_frame need skin");
  }
  const runner::FrameRange written =
      frames != nullptr
          ? runner::FrameRange{frames->first, frames->last}
          : runner::FrameRange{open.posed->Header().firstFrame, open.posed->Header().lastFrame};
  if (options.has_rest_frame != 0 &&
      (options.rest_frame < written.first || options.rest_frame > written.last)) {
    return Usage(ZELVAR_FAULT_WRONG_VALUE, "rest_frame takes a frame of those written (" +
                                               std::to_string(written.first) + " to " +
                                               std::to_string(written.last) + "), got " +
                                               std::to_string(options.rest_frame));
  }
  if (options.tube_sides < runner::kMinTubeSides || options.tube_sides > runner::kMaxTubeSides) {
    return Usage(ZELVAR_FAULT_WRONG_VALUE,
                 "tube_sides takes 3 to 256, got " + std::to_string(options.tube_sides));
  }
  if (!(options.tube_radius >= 0.0 && std::isfinite(options.tube_radius))) {
    return Usage(ZELVAR_FAULT_WRONG_VALUE,
                 "tube_radius takes a positive number (0: the "
                 "default), got " +
                     std::to_string(options.tube_radius));
  }
  gltf.skin = options.skin != 0;
  if (options.has_rest_frame != 0) {
    gltf.restFrame = options.rest_frame;
  }
  if (options.tube_radius > 0.0) {
    gltf.tubeRadius = options.tube_radius;
  }
  gltf.tubeSides = options.tube_sides;
  gltf.gizmos = options.no_gizmos == 0;
  gltf.curve = options.no_curve == 0;
  if (mesh == "tube") {
    gltf.mesh = runner::GltfMesh::kTube;
  } else if (!mesh.empty()) {
    auto meshes = std::make_shared<std::vector<runner::BindMesh>>();
    std::string error;
    if (!runner::ReadObjMeshes(mesh, *meshes, error)) {
      return Failure{ZELVAR_ERROR_SCENE, ZELVAR_FAULT_NONE, error};
    }
    gltf.mesh = runner::GltfMesh::kObj;
    gltf.objMeshes = std::move(meshes);
  }
  return std::nullopt;
}

// The rig of a scene just read (`read` being the read's status), or the read's failure; the
// scene is freed either way.
zelvar_status OpenOnReadScene(zelvar_status read, zelvar_scene* scene, const char* plugin,
                              const zelvar_frame_range* frames, zelvar_rig** rig) {
  if (rig != nullptr) {
    *rig = nullptr;
  }
  const zelvar_status status =
      read == ZELVAR_OK ? zelvar_rig_open(scene, plugin, frames, rig) : read;
  zelvar_scene_free(scene);
  return status;
}

}  // namespace

extern "C" {

const char* zelvar_version(void) {
  return ZELVAR_VERSION;
}

const char* zelvar_thread_error(void) {
  return threadError.message.c_str();
}

zelvar_fault zelvar_thread_fault(void) {
  return threadError.fault;
}

void zelvar_thread_scene_error(const char** place, const char** message, size_t* line,
                               size_t* column) {
  if (place != nullptr)
    *place = threadError.place.c_str();
  if (message != nullptr)
    *message = threadError.sceneMessage.c_str();
  if (line != nullptr)
    *line = threadError.line;
  if (column != nullptr)
    *column = threadError.column;
}

zelvar_status zelvar_scene_read_file(const char* path, zelvar_scene** scene) {
  return OnThread("zelvar_scene_read_file", [&] {
    if (path == nullptr || scene == nullptr) {
      return FailThread(ZELVAR_ERROR_USAGE, ZELVAR_FAULT_NULL_ARGUMENT,
                        "zelvar_scene_read_file: the path and the scene may not be null");
    }
    *scene = nullptr;
    return ReadScene(runner::ReadSceneFile(path), path, scene);
  });
}

zelvar_status zelvar_scene_read_text(const char* text, size_t length, const char* origin,
                                     int positions, zelvar_scene** scene) {
  return OnThread("zelvar_scene_read_text", [&] {
    if ((text == nullptr && length > 0) || origin == nullptr || scene == nullptr) {
      return FailThread(ZELVAR_ERROR_USAGE, ZELVAR_FAULT_NULL_ARGUMENT,
                        "zelvar_scene_read_text: the text, origin and scene may not be null");
    }
    *scene = nullptr;
    const std::string_view view(text != nullptr ? text : "", length);
    return ReadScene(runner::ReadSceneText(view, origin,
                                           positions != 0 ? runner::ErrorPositions::kGiven
                                                          : runner::ErrorPositions::kNone),
                     origin, scene);
  });
}

zelvar_status zelvar_scene_frames(const zelvar_scene* scene, zelvar_frame_range* frames) {
  if (scene == nullptr || frames == nullptr) {
    return FailThread(ZELVAR_ERROR_USAGE, ZELVAR_FAULT_NULL_ARGUMENT,
                      "zelvar_scene_frames: the scene and the frames may not be null");
  }
  *frames = {scene->description.frames.first, scene->description.frames.last};
  return ZELVAR_OK;
}

const char* zelvar_scene_description(const zelvar_scene* scene) {
  return scene != nullptr ? scene->description.description.c_str() : "";
}

void zelvar_scene_free(zelvar_scene* scene) {
  delete scene;
}

zelvar_status zelvar_rig_open(const zelvar_scene* scene, const char* plugin,
                              const zelvar_frame_range* frames, zelvar_rig** rig) {
  return OnThread("zelvar_rig_open", [&] {
    if (scene == nullptr || rig == nullptr) {
      return FailThread(ZELVAR_ERROR_USAGE, ZELVAR_FAULT_NULL_ARGUMENT,
                        "zelvar_rig_open: the scene and the rig may not be null");
    }
    *rig = nullptr;
    return OpenRig(*scene, plugin, frames, rig);
  });
}

zelvar_status zelvar_rig_open_file(const char* path, const char* plugin,
                                   const zelvar_frame_range* frames, zelvar_rig** rig) {
  zelvar_scene* scene = nullptr;
  const zelvar_status read = zelvar_scene_read_file(path, &scene);
  return OpenOnReadScene(read, scene, plugin, frames, rig);
}

zelvar_status zelvar_rig_open_text(const char* text, size_t length, const char* origin,
                                   const char* plugin, const zelvar_frame_range* frames,
                                   zelvar_rig** rig) {
  zelvar_scene* scene = nullptr;
  const zelvar_status read = zelvar_scene_read_text(text, length, origin, 1, &scene);
  return OpenOnReadScene(read, scene, plugin, frames, rig);
}

void zelvar_rig_close(zelvar_rig* rig) {
  delete rig;
}

const char* zelvar_rig_error(const zelvar_rig* rig) {
  return rig != nullptr ? rig->error.c_str() : "";
}

zelvar_fault zelvar_rig_fault(const zelvar_rig* rig) {
  return rig != nullptr ? rig->fault : ZELVAR_FAULT_NULL_ARGUMENT;
}

zelvar_status zelvar_rig_frames(const zelvar_rig* rig, zelvar_frame_range* frames) {
  if (rig == nullptr || frames == nullptr) {
    return FailThread(ZELVAR_ERROR_USAGE, ZELVAR_FAULT_NULL_ARGUMENT,
                      "zelvar_rig_frames: the rig and the frames may not be null");
  }
  *frames = {rig->posed->Header().firstFrame, rig->posed->Header().lastFrame};
  return ZELVAR_OK;
}

const char* zelvar_rig_plugin_name(const zelvar_rig* rig) {
  return rig != nullptr ? rig->posed->Header().pluginName.c_str() : "";
}

const char* zelvar_rig_plugin_version(const zelvar_rig* rig) {
  return rig != nullptr ? rig->posed->Header().pluginVersion.c_str() : "";
}

const char* zelvar_rig_plugin_file(const zelvar_rig* rig) {
  return rig != nullptr ? rig->posed->Header().pluginFile.c_str() : "";
}

size_t zelvar_rig_setup_log_count(const zelvar_rig* rig) {
  return rig != nullptr ? rig->posed->Header().setupLog.size() : 0;
}

const char* zelvar_rig_setup_log_line(const zelvar_rig* rig, size_t index, int* severity) {
  return rig != nullptr ? LogItem(rig->posed->Header().setupLog, index, severity) : nullptr;
}

zelvar_status zelvar_rig_settable_names(zelvar_rig* rig, size_t* count) {
  return OnRig(rig, "zelvar_rig_settable_names", [&](zelvar_rig& open) -> std::optional<Failure> {
    open.settableNames = open.posed->Names();
    if (count != nullptr) {
      *count = open.settableNames.size();
    }
    return std::nullopt;
  });
}

const char* zelvar_rig_settable_name(const zelvar_rig* rig, size_t index) {
  return rig != nullptr ? Item(rig->settableNames, index) : nullptr;
}

zelvar_status zelvar_rig_set_many(zelvar_rig* rig, const zelvar_setting* settings, size_t count) {
  return SetMany(rig, settings, count);
}

zelvar_status zelvar_rig_set_bool(zelvar_rig* rig, const char* name, int value) {
  zelvar_setting setting = Setting(name, ZELVAR_VALUE_BOOL);
  setting.boolean = value;
  return SetMany(rig, &setting, 1);
}

zelvar_status zelvar_rig_set_int(zelvar_rig* rig, const char* name, long long value) {
  zelvar_setting setting = Setting(name, ZELVAR_VALUE_INT);
  setting.integer = value;
  return SetMany(rig, &setting, 1);
}

zelvar_status zelvar_rig_set_double(zelvar_rig* rig, const char* name, double value) {
  zelvar_setting setting = Setting(name, ZELVAR_VALUE_DOUBLE);
  setting.number = value;
  return SetMany(rig, &setting, 1);
}

zelvar_status zelvar_rig_set_text(zelvar_rig* rig, const char* name, const char* value) {
  zelvar_setting setting = Setting(name, ZELVAR_VALUE_TEXT);
  setting.text = value;
  return SetMany(rig, &setting, 1);
}

zelvar_status zelvar_rig_set_keys(zelvar_rig* rig, const char* name, const double* pairs,
                                  size_t count) {
  zelvar_setting setting = Setting(name, ZELVAR_VALUE_KEYS);
  setting.keys = pairs;
  setting.key_count = count;
  return SetMany(rig, &setting, 1);
}

zelvar_status zelvar_rig_set_point(zelvar_rig* rig, const char* name, const double point[3]) {
  if (point == nullptr) {
    return OnRig(rig, "zelvar_rig_set_point", [](zelvar_rig&) {
      return Usage(ZELVAR_FAULT_NULL_ARGUMENT, "zelvar_rig_set_point: the point is null");
    });
  }
  zelvar_setting setting = Setting(name, ZELVAR_VALUE_POINT);
  std::memcpy(setting.point, point, sizeof setting.point);
  return SetMany(rig, &setting, 1);
}

zelvar_status zelvar_rig_set_transform(zelvar_rig* rig, const char* name,
                                       const zelvar_transform* transform) {
  if (transform == nullptr) {
    return OnRig(rig, "zelvar_rig_set_transform", [](zelvar_rig&) {
      return Usage(ZELVAR_FAULT_NULL_ARGUMENT, "zelvar_rig_set_transform: the transform is null");
    });
  }
  zelvar_setting setting = Setting(name, ZELVAR_VALUE_TRANSFORM);
  setting.transform = *transform;
  return SetMany(rig, &setting, 1);
}

size_t zelvar_rig_set_warning_count(const zelvar_rig* rig) {
  return rig != nullptr ? rig->setWarnings.size() : 0;
}

const char* zelvar_rig_set_warning(const zelvar_rig* rig, size_t index) {
  return rig != nullptr ? Item(rig->setWarnings, index) : nullptr;
}

zelvar_status zelvar_rig_evaluate(zelvar_rig* rig, int frame, const zelvar_frame_buffers* buffers,
                                  zelvar_frame_info* info) {
  return OnRig(rig, "zelvar_rig_evaluate", [&](zelvar_rig& open) {
    std::optional<Failure> failure;
    open.posed->Evaluate(frame, [&](const runner::FrameReport& report, bool namesChanged) {
      failure = CopyFrame(report, buffers, info, namesChanged);
    });
    return failure;
  });
}

zelvar_status zelvar_rig_read_frame(zelvar_rig* rig, const zelvar_frame_buffers* buffers,
                                    zelvar_frame_info* info) {
  return OnRig(rig, "zelvar_rig_read_frame", [&](zelvar_rig& open) {
    std::optional<Failure> failure =
        Usage(ZELVAR_FAULT_WRONG_VALUE, "zelvar_rig_read_frame: no frame is evaluated yet");
    open.posed->Read([&](const runner::FrameReport& report) {
      failure = CopyFrame(report, buffers, info, false);
    });
    return failure;
  });
}

zelvar_status zelvar_rig_frame_number(const zelvar_rig* rig, int* frame) {
  const runner::FrameReport* report = LastReport(rig);
  if (report == nullptr || frame == nullptr) {
    return FailThread(
        ZELVAR_ERROR_USAGE,
        rig == nullptr || frame == nullptr ? ZELVAR_FAULT_NULL_ARGUMENT : ZELVAR_FAULT_WRONG_VALUE,
        "zelvar_rig_frame_number: no rig, no frame pointer or no frame evaluated");
  }
  *frame = report->frame;
  return ZELVAR_OK;
}

const char* zelvar_rig_vertebra_name(const zelvar_rig* rig, size_t index) {
  const runner::FrameReport* report = LastReport(rig);
  return report != nullptr && index < report->vertebrae.size()
             ? report->vertebrae[index].name.c_str()
             : nullptr;
}

const char* zelvar_rig_frame_warning(const zelvar_rig* rig, size_t index) {
  const runner::FrameReport* report = LastReport(rig);
  return report != nullptr && index < report->warnings.size()
             ? report->warnings[index].message.c_str()
             : nullptr;
}

const char* zelvar_rig_frame_log_line(const zelvar_rig* rig, size_t index, int* severity) {
  const runner::FrameReport* report = LastReport(rig);
  return report != nullptr ? LogItem(report->log, index, severity) : nullptr;
}

const char* zelvar_rig_frame_log_all(zelvar_rig* rig, int* severities, size_t capacity,
                                     size_t* length) {
  const runner::FrameReport* report = LastReport(rig);
  if (report == nullptr) {
    return nullptr;
  }
  try {
    rig->frameLog.clear();
    for (const runner::LogLine& line : report->log) {
      rig->frameLog.append(line.message.c_str()).push_back('\0');
    }
  } catch (...) {
    return nullptr;
  }
  if (severities != nullptr && capacity >= report->log.size()) {
    for (std::size_t i = 0; i < report->log.size(); ++i) {
      severities[i] = report->log[i].severity;
    }
  }
  if (length != nullptr) {
    *length = rig->frameLog.size();
  }
  return rig->frameLog.c_str();
}

zelvar_status zelvar_rig_evaluate_repeatedly(zelvar_rig* rig, int frame, int count) {
  return OnRig(rig, "zelvar_rig_evaluate_repeatedly", [&](zelvar_rig& open) {
    open.posed->EvaluateRepeatedly(frame, count);
    return std::optional<Failure>();
  });
}

void zelvar_write_options_init(zelvar_write_options* options) {
  if (options == nullptr) {
    return;
  }
  *options = zelvar_write_options{};
  options->size = sizeof(zelvar_write_options);
  options->svg_rows = 4;
  options->fps = 24.0;
  options->metres_per_unit = 1.0;
  options->tube_sides = 12;
  options->jobs = 1;
}

zelvar_status zelvar_rig_write(zelvar_rig* rig, const zelvar_frame_range* frames,
                               const zelvar_write_options* given) {
  return OnRig(rig, "zelvar_rig_write", [&](zelvar_rig& open) -> std::optional<Failure> {
    if (given == nullptr || given->size < sizeof(size_t)) {
      return Usage(ZELVAR_FAULT_NULL_ARGUMENT,
                   "zelvar_rig_write: give options made with zelvar_write_options_init");
    }
    // Options of a caller built against an older header end early: the rest take the defaults.
    zelvar_write_options options;
    zelvar_write_options_init(&options);
    std::memcpy(&options, given, std::min(given->size, sizeof options));
    const auto path = [](const char* text) { return std::string(text != nullptr ? text : ""); };
    zelvar_capi::WriteTargets targets;
    targets.jsonPath = path(options.json_path);
    targets.csvPath = path(options.csv_path);
    targets.svgPath = path(options.svg_path);
    targets.plotPath = path(options.plot_path);
    targets.gltfPath = path(options.gltf_path);
    targets.htmlPath = path(options.html_path);
    if (options.svg_rows < 1 || options.svg_rows > 64) {
      return Usage(ZELVAR_FAULT_WRONG_VALUE,
                   "svg_rows takes 1 to 64, got " + std::to_string(options.svg_rows));
    }
    targets.picture.maxRows = options.svg_rows;
    targets.picture.overlay = options.svg_overlay != 0;
    targets.plot.vertebra = path(options.plot_vertebra);
    targets.plot.frameLines = options.svg_rows;
    if (!targets.gltfPath.empty() || !targets.htmlPath.empty()) {
      for (const auto& [name, problem] :
           {std::pair<const char*, std::string>{"fps", runner::CheckFps(options.fps)},
            {"metres_per_unit", runner::CheckMetresPerUnit(options.metres_per_unit)}}) {
        if (!problem.empty()) {
          return Usage(ZELVAR_FAULT_WRONG_VALUE, std::string(name) + " " + problem);
        }
      }
    }
    targets.gltf.fps = options.fps;
    targets.gltf.up = options.z_up != 0 ? runner::SceneUp::kZ : runner::SceneUp::kY;
    targets.gltf.metresPerUnit = options.metres_per_unit;
    targets.warningsAsErrors = options.warnings_as_errors != 0;
    if (std::optional<Failure> failure = SkinOptions(options, frames, open, targets.gltf)) {
      return failure;
    }
    if (options.jobs < 0 || options.jobs > runner::kMostJobs) {
      return Usage(ZELVAR_FAULT_WRONG_VALUE, "jobs takes 0 to " +
                                                 std::to_string(runner::kMostJobs) + ", got " +
                                                 std::to_string(options.jobs));
    }
    targets.jobs = options.jobs == 0 ? runner::AvailableCores() : options.jobs;
    runner::FrameRange range{open.posed->Header().firstFrame, open.posed->Header().lastFrame};
    if (frames != nullptr) {
      if (std::optional<Failure> failure = CheckFrames(*frames)) {
        return failure;
      }
      range = {frames->first, frames->last};
    }
    const zelvar_capi::WriteError error = open.posed->Write(range, targets);
    using Kind = zelvar_capi::WriteError::Kind;
    switch (error.kind) {
      case Kind::kNone:
        return std::nullopt;
      case Kind::kUnknownVertebra:
        return Usage(ZELVAR_FAULT_UNKNOWN_NAME, error.message);
      case Kind::kBadFileName:
        return Usage(ZELVAR_FAULT_WRONG_VALUE, error.message);
      case Kind::kWarnings:
        return Failure{ZELVAR_WARNINGS, ZELVAR_FAULT_NONE, error.message};
      case Kind::kRigFailed:
        return Failure{static_cast<zelvar_status>(error.exitCode), ZELVAR_FAULT_NONE,
                       error.message};
      case Kind::kOutput:
        break;
    }
    return Failure{ZELVAR_ERROR_OUTPUT, ZELVAR_FAULT_NONE, error.message};
  });
}

}  // extern "C"
