// zelvar._native: the runner's scene reading and rig runs for the zelvar package. The package's
// Python files give the rigger's interface; this module keeps to plain values and numpy arrays.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "python/native_rig.h"
#include "python/rig_pose.h"
#include "runner/outputs/obj_mesh.h"
#include "runner/scene/scene_reader.h"

namespace py = pybind11;

namespace zelvar_python {
namespace {

// One evaluated frame as Python sees it: numpy arrays in chain order, one row per vertebra.
struct Frame {
  int frame = 0;
  py::array_t<double> positions;    // N x 3
  py::array_t<double> quaternions;  // N x 4, x y z w
  py::array_t<double> rotations;    // N x 3, XYZ Euler degrees
  py::array_t<double> scaling;      // N x 3
  py::array_t<double> percentages;  // N
  py::array_t<bool> written;        // N
  py::list names;
  py::list warnings;
  py::list log;  // (severity, message) pairs
};

// Copies each value once, from the report straight into the arrays.
Frame MakeFrame(const runner::FrameReport& report) {
  const auto count = static_cast<py::ssize_t>(report.vertebrae.size());
  Frame frame;
  frame.frame = report.frame;
  // New arrays are allocated for each frame instead of viewing the report, because the rig reuses
  // its report for the next evaluation. A Frame kept in Python therefore keeps its values.
  frame.positions = py::array_t<double>({count, py::ssize_t{3}});
  frame.quaternions = py::array_t<double>({count, py::ssize_t{4}});
  frame.rotations = py::array_t<double>({count, py::ssize_t{3}});
  frame.scaling = py::array_t<double>({count, py::ssize_t{3}});
  frame.percentages = py::array_t<double>(count);
  frame.written = py::array_t<bool>(count);
  // The unchecked accessors test the number of dimensions once and then skip bounds checks on each
  // element, so the loops below must stay within the shapes given above: count rows with 3 or 4
  // columns.
  auto positions = frame.positions.mutable_unchecked<2>();
  auto quaternions = frame.quaternions.mutable_unchecked<2>();
  auto rotations = frame.rotations.mutable_unchecked<2>();
  auto scaling = frame.scaling.mutable_unchecked<2>();
  auto percentages = frame.percentages.mutable_unchecked<1>();
  auto written = frame.written.mutable_unchecked<1>();
  for (py::ssize_t i = 0; i < count; ++i) {
    const runner::VertebraPose& pose = report.vertebrae[static_cast<std::size_t>(i)];
    for (py::ssize_t c = 0; c < 3; ++c) {
      positions(i, c) = pose.position[static_cast<std::size_t>(c)];
      rotations(i, c) = pose.rotationDegrees[static_cast<std::size_t>(c)];
      scaling(i, c) = pose.scaling[static_cast<std::size_t>(c)];
    }
    for (py::ssize_t c = 0; c < 4; ++c) {
      quaternions(i, c) = pose.rotation[static_cast<std::size_t>(c)];
    }
    percentages(i) = pose.percentage;
    written(i) = pose.written;
    frame.names.append(py::str(pose.name));
  }
  // Only the message of a warning reaches Python; whatever else a RigWarning holds is dropped
  // here.
  for (const runner::RigWarning& warning : report.warnings) {
    frame.warnings.append(py::str(warning.message));
  }
  for (const runner::LogLine& line : report.log) {
    frame.log.append(py::make_tuple(line.severity, line.message));
  }
  return frame;
}

// Turns a pose error into the Python exception a rigger expects: KeyError for an unknown name,
// IndexError for an index out of range, and TypeError for the remaining kinds. A new kind falls
// into TypeError unless it gets a case of its own.
[[noreturn]] void Raise(const PoseError& error) {
  switch (error.kind) {
    case PoseError::Kind::kUnknownName:
      throw py::key_error(error.message);
    case PoseError::Kind::kIndexOutOfRange:
      throw py::index_error(error.message);
    default:
      throw py::type_error(error.message);
  }
}

// Python's bool is a subclass of int, so True would pass the int test; it is ruled out first.
// Subclasses count as well: a numpy float64 passes as a float, while a numpy int64 is no Python
// int and is refused.
bool IsNumber(py::handle value) {
  return !py::isinstance<py::bool_>(value) &&
         (py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value));
}

std::string Repr(py::handle value) {
  return py::repr(value).cast<std::string>();
}

double FiniteNumber(py::handle value, const std::string& what) {
  if (!IsNumber(value)) {
    throw py::type_error(what + " must be numbers, got " + Repr(value));
  }
  const double number = value.cast<double>();
  if (!std::isfinite(number)) {
    throw py::value_error(what + " must be finite, got " + Repr(value));
  }
  return number;
}

template <std::size_t N>
std::optional<std::array<double, N>> Components(const py::object& value, const char* what) {
  if (value.is_none()) {
    return std::nullopt;
  }
  if (!py::isinstance<py::sequence>(value) || py::isinstance<py::str>(value) ||
      py::len(value) != N) {
    throw py::type_error(std::string(what) + " takes " + std::to_string(N) + " numbers, got " +
                         Repr(value));
  }
  std::array<double, N> components{};
  py::sequence sequence = value.cast<py::sequence>();
  for (std::size_t i = 0; i < N; ++i) {
    components[i] = FiniteNumber(sequence[i], std::string("the components of ") + what);
  }
  return components;
}

// A Python value given to set `name`, as a parameter value, control point or function-curve
// keys. Each message names the name and the value as the caller wrote them.
GivenValue ToGiven(const std::string& name, const py::object& value,
                   std::optional<Vector3>& point) {
  const std::string quoted = "\"" + name + "\"";
  GivenValue given;
  given.written = Repr(value);
  if (py::isinstance<py::bool_>(value)) {
    given.type = GivenValue::Type::kBool;
    given.boolean = value.cast<bool>();
  } else if (py::isinstance<py::int_>(value)) {
    given.type = GivenValue::Type::kInt;
    try {
      given.integer = value.cast<long long>();
    } catch (const py::cast_error&) {
      throw py::value_error(quoted + ": " + given.written + " is beyond the integer range");
    }
  } else if (py::isinstance<py::float_>(value)) {
    given.type = GivenValue::Type::kDouble;
    given.number = value.cast<double>();
  } else if (py::isinstance<py::str>(value)) {
    given.type = GivenValue::Type::kText;
    given.text = value.cast<std::string>();
  } else if (py::isinstance<py::sequence>(value)) {
    given.type = GivenValue::Type::kKeys;
    py::sequence items = value.cast<py::sequence>();
    bool allNumbers = py::len(items) == 3;
    for (py::handle item : items) {
      allNumbers = allNumbers && IsNumber(item);
    }
    if (IsControlPointName(name) && !allNumbers) {
      throw py::type_error(quoted + " takes a point (x, y, z), got " + given.written);
    }
    if (allNumbers) {
      point = Components<3>(value, "a point");
      return given;
    }
    const std::string keys = quoted + ": keys are [percentage, value] pairs";
    for (py::handle item : items) {
      if (!py::isinstance<py::sequence>(item) || py::isinstance<py::str>(item) ||
          py::len(item) != 2) {
        throw py::type_error(keys + ", got " + Repr(item) + " in " + given.written);
      }
      py::sequence pair = item.cast<py::sequence>();
      const std::string numbers = quoted + ": the keys of " + given.written;
      const runner::AnimationKey key{FiniteNumber(pair[0], numbers),
                                     FiniteNumber(pair[1], numbers)};
      if (!given.keys.empty() && !(key.frame > given.keys.back().frame)) {
        throw py::value_error(quoted +
                              ": keys must be in strictly increasing percentage order, got " +
                              given.written);
      }
      given.keys.push_back(key);
    }
    if (given.keys.empty()) {
      throw py::value_error(quoted + ": expected at least one key, got " + given.written);
    }
  } else {
    throw py::type_error("cannot set " + quoted + " to " + given.written + ", a value of type " +
                         py::str(py::type::of(value).attr("__name__")).cast<std::string>());
  }
  return given;
}

py::tuple ReadResult(runner::SceneReadResult read) {
  if (!read.scene) {
    py::object position = py::none();
    if (read.line > 0) {
      position = py::make_tuple(read.line, read.column);
    }
    return py::make_tuple(py::none(),
                          py::make_tuple(read.place, read.message, read.error, position));
  }
  return py::make_tuple(std::move(*read.scene), py::none());
}

py::list LogList(const std::vector<runner::LogLine>& lines) {
  py::list list;
  for (const runner::LogLine& line : lines) {
    list.append(py::make_tuple(line.severity, line.message));
  }
  return list;
}

}  // namespace
}  // namespace zelvar_python

PYBIND11_MODULE(_native, module) {
  using namespace zelvar_python;
  module.doc() = "The rig runner's scene reading and rig runs, for the zelvar package.";
  module.attr("__version__") = ZELVAR_VERSION;

  py::class_<runner::SceneDescription>(module, "SceneDescription")
      .def_property_readonly(
          "first_frame", [](const runner::SceneDescription& scene) { return scene.frames.first; })
      .def_property_readonly(
          "last_frame", [](const runner::SceneDescription& scene) { return scene.frames.last; })
      .def_readonly("description", &runner::SceneDescription::description);

  // Each gives (scene, None) or (None, (place, message, whole error line, (line, column) or
  // None)). A text without positions is one made from data held elsewhere (a dict).
  module.def(
      "read_scene_text",
      [](const std::string& text, const std::string& origin, bool positions) {
        return ReadResult(runner::ReadSceneText(
            text, origin,
            positions ? runner::ErrorPositions::kGiven : runner::ErrorPositions::kNone));
      },
      py::arg("text"), py::arg("origin"), py::arg("positions") = true);
  module.def(
      "read_scene_file",
      [](const std::string& path) { return ReadResult(runner::ReadSceneFile(path)); },
      py::arg("path"));

  py::class_<Frame>(module, "Frame",
                    "One evaluated frame: numpy arrays with one row per vertebra, in chain order.")
      .def_readonly("frame", &Frame::frame, "The frame number.")
      .def_readonly("positions", &Frame::positions, "An N x 3 array of world positions, x y z.")
      .def_readonly("quaternions", &Frame::quaternions,
                    "An N x 4 array of rotations as quaternions, x y z w.")
      .def_readonly("rotations", &Frame::rotations,
                    "An N x 3 array of rotations as XYZ Euler degrees, X applied first.")
      .def_readonly("scaling", &Frame::scaling, "An N x 3 array of scaling along x, y and z.")
      .def_readonly("percentages", &Frame::percentages,
                    "An array of the N vertebrae's places along the curve, 0 to 100, as measured.")
      .def_readonly("written", &Frame::written,
                    "An array of N booleans, whether each vertebra's operator wrote its transform "
                    "in this frame.")
      .def_readonly("names", &Frame::names, "The vertebrae's names.")
      .def_readonly("warnings", &Frame::warnings, "What the checks found in this frame.")
      .def_readonly("log", &Frame::log,
                    "(severity, message) pairs the host logged while evaluating the frame.")
      .def("__len__", [](const Frame& frame) { return py::len(frame.names); })
      .def("__repr__", [](const Frame& frame) {
        return "<zelvar.Frame " + std::to_string(frame.frame) + ": " +
               std::to_string(py::len(frame.names)) + " vertebrae, " +
               std::to_string(py::len(frame.warnings)) + " warnings>";
      });

  py::class_<NativeRig>(module, "NativeRig")
      .def_property_readonly("plugin_name",
                             [](const NativeRig& rig) { return rig.Header().pluginName; })
      .def_property_readonly("plugin_version",
                             [](const NativeRig& rig) { return rig.Header().pluginVersion; })
      .def_property_readonly("plugin_file",
                             [](const NativeRig& rig) { return rig.Header().pluginFile; })
      .def_property_readonly("first_frame",
                             [](const NativeRig& rig) { return rig.Header().firstFrame; })
      .def_property_readonly("last_frame",
                             [](const NativeRig& rig) { return rig.Header().lastFrame; })
      .def_property_readonly("setup_log",
                             [](const NativeRig& rig) { return LogList(rig.Header().setupLog); })
      .def(
          "evaluate",
          [](NativeRig& rig, int frame) {
            std::optional<Frame> made;
            {
              py::gil_scoped_release released;
              // The arrays are made from the rig's report while the rig is still locked, with the
              // GIL taken back only for that.
              rig.Evaluate(frame, [&made](const runner::FrameReport& report) {
                py::gil_scoped_acquire acquired;
                made = MakeFrame(report);
              });
            }
            return std::move(*made);
          },
          py::arg("frame"))
      .def("evaluate_repeatedly", &NativeRig::EvaluateRepeatedly, py::arg("frame"),
           py::arg("count"), py::call_guard<py::gil_scoped_release>())
      .def(
          "set_transform",
          [](NativeRig& rig, const std::string& name, const py::object& translation,
             const py::object& rotation, const py::object& quaternion, const py::object& scaling) {
            TransformPose transform;
            transform.translation = Components<3>(translation, "translation");
            transform.rotationDegrees = Components<3>(rotation, "rotation");
            transform.quaternion = Components<4>(quaternion, "quaternion");
            transform.scaling = Components<3>(scaling, "scaling");
            if (transform.quaternion) {
              const Quaternion& q = *transform.quaternion;
              if (q[0] == 0.0 && q[1] == 0.0 && q[2] == 0.0 && q[3] == 0.0) {
                throw py::value_error("a quaternion of length 0 is no rotation");
              }
            }
            py::gil_scoped_release released;
            try {
              rig.SetPose(rig.MakeTransform(name, transform));
            } catch (const PoseError& error) {
              py::gil_scoped_acquire acquired;
              Raise(error);
            }
          },
          py::arg("name"), py::arg("translation"), py::arg("rotation"), py::arg("quaternion"),
          py::arg("scaling"))
      .def(
          "set_value",
          // Returns the warning of a value outside its range (see Pose::warning), or None.
          [](NativeRig& rig, const std::string& name, const py::object& value) -> py::object {
            std::optional<Vector3> point;
            const GivenValue given = ToGiven(name, value, point);
            std::string warning;
            {
              py::gil_scoped_release released;
              try {
                const Pose pose = rig.MakeValue(name, given, point);
                rig.SetPose(pose);
                warning = pose.warning;
              } catch (const PoseError& error) {
                py::gil_scoped_acquire acquired;
                Raise(error);
              }
            }
            return warning.empty() ? py::object(py::none()) : py::object(py::str(warning));
          },
          py::arg("name"), py::arg("value"))
      .def("names", &NativeRig::Names, py::call_guard<py::gil_scoped_release>())
      .def(
          "write",
          [](NativeRig& rig, int first, int last, const std::string& jsonPath,
             const std::string& svgPath, int svgRows, bool svgOverlay, const std::string& plotPath,
             const std::string& plotVertebra, const std::string& gltfPath,
             const std::string& htmlPath, double fps, bool zUp, double metresPerUnit, bool skin,
             std::optional<int> restFrame, const std::string& mesh,
             std::optional<double> tubeRadius, int tubeSides, bool gizmos, bool curve) {
            for (const auto& [name, problem] :
                 {std::pair<const char*, std::string>{"fps", runner::CheckFps(fps)},
                  {"metres_per_unit", runner::CheckMetresPerUnit(metresPerUnit)}}) {
              if (!problem.empty() && (!gltfPath.empty() || !htmlPath.empty())) {
                throw py::value_error(std::string(name) + " " + problem);
              }
            }
            WriteTargets targets;
            targets.jsonPath = jsonPath;
            targets.svgPath = svgPath;
            targets.picture.maxRows = svgRows;
            targets.picture.overlay = svgOverlay;
            targets.plotPath = plotPath;
            targets.plot.vertebra = plotVertebra;
            targets.plot.frameLines = svgRows;
            targets.gltfPath = gltfPath;
            targets.htmlPath = htmlPath;
            targets.gltf.fps = fps;
            targets.gltf.up = zUp ? runner::SceneUp::kZ : runner::SceneUp::kY;
            targets.gltf.metresPerUnit = metresPerUnit;
            // The skin's options, checked as the runner checks --gltf-skin's.
            if (restFrame && (*restFrame < first || *restFrame > last)) {
              throw py::value_error("rest_frame takes a frame of those written (" +
                                    std::to_string(first) + " to " + std::to_string(last) +
                                    "), got " + std::to_string(*restFrame));
            }
            targets.gltf.skin = skin;
            targets.gltf.restFrame = restFrame;
            targets.gltf.tubeRadius = tubeRadius;
            targets.gltf.tubeSides = tubeSides;
            targets.gltf.gizmos = gizmos;
            targets.gltf.curve = curve;
            if (mesh == "tube") {
              targets.gltf.mesh = runner::GltfMesh::kTube;
            } else if (!mesh.empty()) {
              auto meshes = std::make_shared<std::vector<runner::BindMesh>>();
              std::string problem;
              if (!runner::ReadObjMeshes(mesh, *meshes, problem)) {
                PyErr_SetString(PyExc_OSError, problem.c_str());
                throw py::error_already_set();
              }
              targets.gltf.mesh = runner::GltfMesh::kObj;
              targets.gltf.objMeshes = std::move(meshes);
            }
            WriteError error;
            {
              py::gil_scoped_release released;
              error = rig.Write(runner::FrameRange{first, last}, targets);
            }
            if (error.kind == WriteError::Kind::kUnknownVertebra) {
              throw py::value_error("write_plot(vertebra=" + Repr(py::str(plotVertebra)) +
                                    "): " + error.message);
            }
            if (error.kind == WriteError::Kind::kBadFileName) {
              throw py::value_error(error.message);
            }
            if (error.kind != WriteError::Kind::kNone) {
              PyErr_SetString(PyExc_OSError, error.message.c_str());
              throw py::error_already_set();
            }
          },
          py::arg("first"), py::arg("last"), py::arg("json_path"), py::arg("svg_path"),
          py::arg("svg_rows"), py::arg("svg_overlay"), py::arg("plot_path"),
          py::arg("plot_vertebra"), py::arg("gltf_path"), py::arg("html_path"), py::arg("fps"),
          py::arg("z_up"), py::arg("metres_per_unit"), py::arg("skin") = false,
          py::arg("rest_frame") = std::nullopt, py::arg("mesh") = "",
          py::arg("tube_radius") = std::nullopt, py::arg("tube_sides") = 12,
          py::arg("gizmos") = true, py::arg("curve") = true);

  // (rig, None) or (None, (exit code, error line)), the exit code being the runner's.
  module.def(
      "start_rig",
      [](const runner::SceneDescription& scene, const std::string& sceneName,
         const std::string& pluginPath, int first, int last) -> py::tuple {
        runner::RunOutcome outcome;
        std::unique_ptr<NativeRig> rig;
        {
          py::gil_scoped_release released;
          rig = NativeRig::Start(scene, sceneName, pluginPath, runner::FrameRange{first, last},
                                 outcome);
        }
        if (rig == nullptr) {
          return py::make_tuple(py::none(), py::make_tuple(outcome.exitCode, outcome.error));
        }
        return py::make_tuple(py::cast(std::move(rig)), py::none());
      },
      py::arg("scene"), py::arg("scene_name"), py::arg("plugin_path"), py::arg("first"),
      py::arg("last"));
}
