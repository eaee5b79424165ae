// The C interface as a C program calls it: statuses with the runner's exit codes and messages
// kept per rig and per thread, posing all or nothing, frames into the caller's buffers, writing
// with options of an older size, and rigs on threads of their own.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "zelvar/zelvar.h"

namespace {

namespace fs = std::filesystem;

const std::string kSourceDir = ZELVAR_SOURCE_DIR;

std::string Example(const std::string& name) {
  return kSourceDir + "/examples/" + name;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// One frame as the buffers hold it.
struct Frame {
  std::size_t count = 0;
  std::vector<double> numbers;  // positions, quaternions, rotations, scalings, places
  std::vector<double> matrices;
  std::vector<float> floatMatrices;
  std::vector<unsigned char> written;
  std::vector<std::string> warnings;

  bool operator==(const Frame& other) const {
    return count == other.count && numbers.size() == other.numbers.size() &&
           std::memcmp(numbers.data(), other.numbers.data(), numbers.size() * sizeof(double)) ==
               0 &&
           std::memcmp(matrices.data(), other.matrices.data(), matrices.size() * sizeof(double)) ==
               0 &&
           written == other.written && warnings == other.warnings;
  }
};

// Buffers for `capacity` vertebrae, over the storage of `frame`.
zelvar_frame_buffers BuffersOf(Frame& frame, std::size_t capacity) {
  frame.numbers.assign(14 * capacity, -1.0);
  frame.matrices.assign(16 * capacity, -1.0);
  frame.floatMatrices.assign(16 * capacity, -1.0f);
  frame.written.assign(capacity, 2);
  zelvar_frame_buffers buffers{};
  buffers.capacity = capacity;
  buffers.positions = frame.numbers.data();
  buffers.quaternions = buffers.positions + 3 * capacity;
  buffers.rotations = buffers.quaternions + 4 * capacity;
  buffers.scalings = buffers.rotations + 3 * capacity;
  buffers.places = buffers.scalings + 3 * capacity;
  buffers.matrices = frame.matrices.data();
  buffers.matrices_float = frame.floatMatrices.data();
  buffers.written = frame.written.data();
  return buffers;
}

Frame Evaluate(zelvar_rig* rig, int number, std::size_t capacity = 64) {
  Frame frame;
  const zelvar_frame_buffers buffers = BuffersOf(frame, capacity);
  zelvar_frame_info info{};
  EXPECT_EQ(zelvar_rig_evaluate(rig, number, &buffers, &info), ZELVAR_OK) << zelvar_rig_error(rig);
  frame.count = info.vertebra_count;
  for (std::size_t i = 0; i < info.warning_count; ++i) {
    frame.warnings.push_back(zelvar_rig_frame_warning(rig, i));
  }
  return frame;
}

zelvar_rig* Open(const std::string& scene, const char* plugin = nullptr) {
  zelvar_rig* rig = nullptr;
  EXPECT_EQ(zelvar_rig_open_file(scene.c_str(), plugin, nullptr, &rig), ZELVAR_OK)
      << zelvar_thread_error();
  return rig;
}

TEST(CInterface, FailuresGiveTheRunnersExitCodesAndMessages) {
  const std::string rig = ReadFile(Example("straight_spine.json"));
  const struct {
    const char* name;
    std::string text;
    const char* plugin;
    zelvar_status status;
    const char* message;  // a part of the thread's message
  } cases[] = {
      {"malformed JSON", "{\"frames\": ", nullptr, ZELVAR_ERROR_SCENE, "scene.json:"},
      {"an unknown key", Replace(rig, "\"curves\"", "\"curvs\""), nullptr, ZELVAR_ERROR_SCENE,
       "curvs"},
      {"a plug-in name the folder does not hold", rig, "NoSuchPlugin", ZELVAR_ERROR_PLUGIN,
       "NoSuchPlugin"},
      {"a plug-in path that does not exist", rig, "/nonexistent/libNoSuch.so", ZELVAR_ERROR_PLUGIN,
       "/nonexistent/libNoSuch.so"},
      {"a command the plug-in did not register",
       Replace(rig, "\"ApplyZelvarSpline\"", "\"ApplyZelvarSpine\""), nullptr, ZELVAR_ERROR_COMMAND,
       "ApplyZelvarSpine"},
  };
  for (const auto& c : cases) {
    zelvar_rig* opened = reinterpret_cast<zelvar_rig*>(&opened);
    EXPECT_EQ(zelvar_rig_open_text(c.text.data(), c.text.size(), "scene.json", c.plugin, nullptr,
                                   &opened),
              c.status)
        << c.name;
    EXPECT_EQ(opened, nullptr) << c.name;
    EXPECT_NE(std::string(zelvar_thread_error()).find(c.message), std::string::npos)
        << c.name << ": " << zelvar_thread_error();
  }
  // A reading error names its place and position.
  const std::string misspelt = Replace(rig, "\"curves\"", "\"curvs\"");
  zelvar_scene* scene = nullptr;
  ASSERT_EQ(zelvar_scene_read_text(misspelt.data(), misspelt.size(), "scene.json", 1, &scene),
            ZELVAR_ERROR_SCENE);
  const char* place = nullptr;
  const char* message = nullptr;
  std::size_t line = 0, column = 0;
  zelvar_thread_scene_error(&place, &message, &line, &column);
  EXPECT_STREQ(place, "scene");
  EXPECT_NE(std::string(message).find("curvs"), std::string::npos) << message;
  EXPECT_EQ(line, 10u);
  EXPECT_GT(column, 0u);
  // A success clears the thread's message; a null rig is a usage fault on the thread.
  zelvar_rig* opened = Open(Example("straight_spine.json"));
  EXPECT_STREQ(zelvar_thread_error(), "");
  EXPECT_EQ(zelvar_rig_evaluate(nullptr, 1, nullptr, nullptr), ZELVAR_ERROR_USAGE);
  EXPECT_EQ(zelvar_thread_fault(), ZELVAR_FAULT_NULL_ARGUMENT);
  const zelvar_frame_range backwards{5, 4};
  zelvar_rig* none = nullptr;
  EXPECT_EQ(
      zelvar_rig_open_file(Example("straight_spine.json").c_str(), nullptr, &backwards, &none),
      ZELVAR_ERROR_USAGE);
  zelvar_rig_close(opened);
}

TEST(CInterface, ASettingThatDoesNotFitSetsNothingAndSaysWhy) {
  zelvar_rig* rig = Open(Example("straight_spine.json"));
  const Frame before = Evaluate(rig, 1);
  const double point[3] = {1.0, 3.0, 0.0};
  const double nan[3] = {0.0, std::nan(""), 0.0};
  const struct {
    const char* name;
    zelvar_value_type type;
    const char* target;
    zelvar_fault fault;
  } cases[] = {
      {"a misspelt name", ZELVAR_VALUE_DOUBLE, "rig.SpineProperties.ManualTwst",
       ZELVAR_FAULT_UNKNOWN_NAME},
      {"a number for a bool", ZELVAR_VALUE_DOUBLE, "rig.SpineProperties.Scale",
       ZELVAR_FAULT_WRONG_TYPE},
      {"a control point the curve lacks", ZELVAR_VALUE_POINT, "spine.points[4]",
       ZELVAR_FAULT_INDEX_OUT_OF_RANGE},
      {"a point that is not finite", ZELVAR_VALUE_POINT, "spine.points[1]",
       ZELVAR_FAULT_WRONG_VALUE},
      {"a number for a control point", ZELVAR_VALUE_DOUBLE, "spine.points[1]",
       ZELVAR_FAULT_WRONG_TYPE},
  };
  for (const auto& c : cases) {
    // The first setting fits; the second does not, so neither is set.
    zelvar_setting settings[2] = {};
    settings[0].name = "rig.SpineProperties.ManualTwist";
    settings[0].type = ZELVAR_VALUE_DOUBLE;
    settings[0].number = 45.0;
    settings[1].name = c.target;
    settings[1].type = c.type;
    settings[1].number = 1.0;
    std::memcpy(settings[1].point, c.fault == ZELVAR_FAULT_WRONG_VALUE ? nan : point, sizeof point);
    EXPECT_EQ(zelvar_rig_set_many(rig, settings, 2), ZELVAR_ERROR_USAGE) << c.name;
    EXPECT_EQ(zelvar_rig_fault(rig), c.fault) << c.name << ": " << zelvar_rig_error(rig);
    EXPECT_NE(std::string(zelvar_rig_error(rig)).find(c.target), std::string::npos)
        << c.name << ": " << zelvar_rig_error(rig);
    EXPECT_TRUE(Evaluate(rig, 1) == before) << c.name;
  }
  // Both fitting, both are set: the twist and the point change the frame.
  EXPECT_EQ(zelvar_rig_set_double(rig, "rig.SpineProperties.ManualTwist", 45.0), ZELVAR_OK);
  EXPECT_STREQ(zelvar_rig_error(rig), "");
  EXPECT_EQ(zelvar_rig_set_point(rig, "spine.points[1]", point), ZELVAR_OK);
  EXPECT_FALSE(Evaluate(rig, 1) == before);
  zelvar_rig_close(rig);
}

TEST(CInterface, AnOperatorParameterOutsideItsRangeWarnsOnceWithTheNextFrame) {
  zelvar_rig* rig = Open(Example("straight_spine.json"));
  ASSERT_EQ(zelvar_rig_set_double(rig, "ZelvarSpline1.InitLength", -5.0), ZELVAR_OK)
      << zelvar_rig_error(rig);
  ASSERT_EQ(zelvar_rig_set_warning_count(rig), 1u);
  const std::string warning = zelvar_rig_set_warning(rig, 0);
  EXPECT_NE(warning.find("InitLength"), std::string::npos) << warning;
  EXPECT_EQ(Evaluate(rig, 1).warnings, std::vector<std::string>{warning});
  EXPECT_TRUE(Evaluate(rig, 1).warnings.empty());
  zelvar_rig_close(rig);
}

TEST(CInterface, AFrameLargerThanTheBuffersIsReadAgainWithoutEvaluating) {
  zelvar_rig* rig = Open(Example("tail_by_index.json"));
  Frame small;
  const zelvar_frame_buffers tooSmall = BuffersOf(small, 3);
  zelvar_frame_info info{};
  EXPECT_EQ(zelvar_rig_evaluate(rig, 13, &tooSmall, &info), ZELVAR_ERROR_USAGE);
  EXPECT_EQ(zelvar_rig_fault(rig), ZELVAR_FAULT_BUFFER_TOO_SMALL);
  EXPECT_EQ(info.vertebra_count, 11u);
  EXPECT_EQ(info.names_changed, 1);
  EXPECT_EQ(small.written, std::vector<unsigned char>(3, 2)) << "nothing is filled";
  Frame read;
  const zelvar_frame_buffers enough = BuffersOf(read, 11);
  ASSERT_EQ(zelvar_rig_read_frame(rig, &enough, &info), ZELVAR_OK);
  read.count = info.vertebra_count;
  zelvar_rig* fresh = Open(Example("tail_by_index.json"));
  EXPECT_TRUE(read == Evaluate(fresh, 13, 11));
  int number = 0;
  EXPECT_EQ(zelvar_rig_frame_number(rig, &number), ZELVAR_OK);
  EXPECT_EQ(number, 13);
  EXPECT_STREQ(zelvar_rig_vertebra_name(rig, 10), "tail10");
  EXPECT_EQ(zelvar_rig_vertebra_name(rig, 11), nullptr);
  // The names are those of the frame before: a caller keeps its copy.
  ASSERT_EQ(zelvar_rig_evaluate(rig, 14, nullptr, &info), ZELVAR_OK);
  EXPECT_EQ(info.names_changed, 0);
  zelvar_rig_close(fresh);
  zelvar_rig_close(rig);
}

TEST(CInterface, TheWholeLogAtOnceHoldsEveryLineOfTheFrame) {
  zelvar_rig* rig = Open(Example("s_curve_stretch.json"));
  EXPECT_EQ(zelvar_rig_frame_log_all(rig, nullptr, 0, nullptr), nullptr) << "before any frame";
  zelvar_frame_info info{};
  ASSERT_EQ(zelvar_rig_evaluate(rig, 1, nullptr, &info), ZELVAR_OK);
  ASSERT_GT(info.log_count, 0u);
  std::vector<int> severities(info.log_count, -1);
  std::size_t length = 0;
  const char* all = zelvar_rig_frame_log_all(rig, severities.data(), severities.size(), &length);
  ASSERT_NE(all, nullptr);
  std::size_t at = 0;
  for (std::size_t i = 0; i < info.log_count; ++i) {
    int severity = -1;
    const std::string line = zelvar_rig_frame_log_line(rig, i, &severity);
    EXPECT_EQ(std::string(all + at), line) << i;
    EXPECT_EQ(severities[i], severity) << i;
    at += line.size() + 1;
  }
  EXPECT_EQ(at, length);
  zelvar_rig_close(rig);
}

// The matrices follow the header's convention: row r is axis r rotated by the quaternion and
// scaled by scaling r, row 3 the position, the last column (0, 0, 0, 1); the float matrix is the
// double one rounded.
TEST(CInterface, TheWorldMatricesAreRowVectorsWithTheTranslationInTheBottomRow) {
  zelvar_rig* rig = Open(Example("s_curve_stretch.json"));
  const Frame frame = Evaluate(rig, 1);
  ASSERT_GT(frame.count, 0u);
  const std::size_t n = frame.count;
  for (std::size_t i = 0; i < n; ++i) {
    const double* q = frame.numbers.data() + 3 * 64 + 4 * i;
    const double* s = frame.numbers.data() + 10 * 64 + 3 * i;
    const double* m = frame.matrices.data() + 16 * i;
    for (int r = 0; r < 3; ++r) {
      // The axis r rotated by q: v + 2w(u x v) + 2u x (u x v), u the vector part.
      double v[3] = {0, 0, 0};
      v[r] = 1.0;
      const double uv[3] = {q[1] * v[2] - q[2] * v[1], q[2] * v[0] - q[0] * v[2],
                            q[0] * v[1] - q[1] * v[0]};
      const double uuv[3] = {q[1] * uv[2] - q[2] * uv[1], q[2] * uv[0] - q[0] * uv[2],
                             q[0] * uv[1] - q[1] * uv[0]};
      for (int c = 0; c < 3; ++c) {
        const double expected = s[r] * (v[c] + 2.0 * q[3] * uv[c] + 2.0 * uuv[c]);
        EXPECT_NEAR(m[4 * r + c], expected, 1e-12) << "vertebra " << i << " row " << r;
      }
      EXPECT_EQ(m[4 * r + 3], 0.0);
    }
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(m[12 + c], frame.numbers[3 * i + c]) << "vertebra " << i;
    }
    EXPECT_EQ(m[15], 1.0);
    for (int k = 0; k < 16; ++k) {
      EXPECT_EQ(frame.floatMatrices[16 * i + k], static_cast<float>(m[k]));
    }
  }
  zelvar_rig_close(rig);
}

// Each output the interface writes holds the bytes zelvar-rig writes for the same frames.
TEST(CInterface, WritesWhatTheRunnerWrites) {
  const fs::path folder = fs::temp_directory_path() / "zelvar_capi_outputs";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string scene = Example("tail_by_index.json");
  const zelvar_frame_range frames{3, 9};
  zelvar_rig* rig = nullptr;
  ASSERT_EQ(zelvar_rig_open_file(scene.c_str(), "Zelvar", &frames, &rig), ZELVAR_OK)
      << zelvar_thread_error();
  const struct {
    const char* option;
    const char* file;
    const char* zelvar_write_options::*path;
  } outputs[] = {
      {"--json", "report.json", &zelvar_write_options::json_path},
      {"--csv", "table.csv", &zelvar_write_options::csv_path},
      {"--svg", "picture.svg", &zelvar_write_options::svg_path},
      {"--plot", "chart.svg", &zelvar_write_options::plot_path},
      {"--gltf", "rig.gltf", &zelvar_write_options::gltf_path},
  };
  zelvar_write_options options;
  zelvar_write_options_init(&options);
  std::vector<std::string> ours;
  std::string command =
      std::string(ZELVAR_RIG) + " '" + scene + "' --plugin Zelvar --frames 3:9 --quiet";
  for (const auto& output : outputs) {
    ours.push_back((folder / (std::string("capi_") + output.file)).string());
    options.*output.path = ours.back().c_str();
    command += std::string(" ") + output.option + " '" + (folder / output.file).string() + "'";
  }
  ASSERT_EQ(zelvar_rig_write(rig, nullptr, &options), ZELVAR_OK) << zelvar_rig_error(rig);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (std::size_t i = 0; i < std::size(outputs); ++i) {
    const std::string theirs = ReadFile((folder / outputs[i].file).string());
    EXPECT_FALSE(theirs.empty()) << outputs[i].option;
    EXPECT_TRUE(ReadFile(ours[i]) == theirs) << outputs[i].option;
  }
  zelvar_rig_close(rig);
  fs::remove_all(folder);
}

TEST(CInterface, WriteOptionsOfAnOlderSizeTakeTheDefaultsForTheRest) {
  const fs::path folder = fs::temp_directory_path() / "zelvar_capi_write";
  fs::remove_all(folder);
  fs::create_directories(folder);
  zelvar_rig* rig = Open(Example("tail_by_index.json"));
  const std::string current = (folder / "current.json").string();
  const std::string older = (folder / "older.json").string();
  zelvar_write_options options;
  zelvar_write_options_init(&options);
  options.json_path = current.c_str();
  ASSERT_EQ(zelvar_rig_write(rig, nullptr, &options), ZELVAR_OK) << zelvar_rig_error(rig);
  // A caller compiled when the options ended at the viewer page's path.
  options.json_path = older.c_str();
  options.fps = -1.0;  // past that size: not read
  options.size = offsetof(zelvar_write_options, fps);
  ASSERT_EQ(zelvar_rig_write(rig, nullptr, &options), ZELVAR_OK) << zelvar_rig_error(rig);
  EXPECT_EQ(ReadFile(current), ReadFile(older));
  EXPECT_NE(ReadFile(current).find("\"frames\""), std::string::npos);

  const struct {
    const char* name;
    const char* jsonPath;
    const char* plotVertebra;
    const char* gltfPath;
    zelvar_status status;
    zelvar_fault fault;
  } failures[] = {
      {"a folder that does not exist", "/nonexistent/folder/r.json", nullptr, nullptr,
       ZELVAR_ERROR_OUTPUT, ZELVAR_FAULT_NONE},
      {"a glTF name of neither kind", nullptr, nullptr, "rig.txt", ZELVAR_ERROR_USAGE,
       ZELVAR_FAULT_WRONG_VALUE},
      {"a charted vertebra the rig lacks", nullptr, "nobody", nullptr, ZELVAR_ERROR_USAGE,
       ZELVAR_FAULT_UNKNOWN_NAME},
  };
  const std::string plot = (folder / "plot.svg").string();
  for (const auto& c : failures) {
    zelvar_write_options_init(&options);
    options.json_path = c.jsonPath;
    options.gltf_path = c.gltfPath;
    if (c.plotVertebra != nullptr) {
      options.plot_path = plot.c_str();
      options.plot_vertebra = c.plotVertebra;
    }
    EXPECT_EQ(zelvar_rig_write(rig, nullptr, &options), c.status) << c.name;
    EXPECT_EQ(zelvar_rig_fault(rig), c.fault) << c.name;
    EXPECT_STRNE(zelvar_rig_error(rig), "") << c.name;
  }
  EXPECT_FALSE(fs::exists(plot));
  zelvar_rig_close(rig);
  fs::remove_all(folder);
}

// The skin's options give zelvar-rig's skinned asset, and are refused as zelvar-rig refuses them.
TEST(CInterface, SkinOptionsWriteWhatTheRunnerWrites) {
  const fs::path folder = fs::temp_directory_path() / "zelvar_capi_skin";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string scene = Example("tail_by_index.json");
  zelvar_rig* rig = Open(scene);
  const std::string ours = (folder / "capi.glb").string();
  const std::string theirs = (folder / "runner.glb").string();
  zelvar_write_options options;
  zelvar_write_options_init(&options);
  options.gltf_path = ours.c_str();
  options.skin = 1;
  options.has_rest_frame = 1;
  options.rest_frame = 20;
  options.mesh = "tube";
  options.tube_radius = 0.4;
  options.tube_sides = 7;
  options.no_gizmos = 1;
  options.no_curve = 1;
  ASSERT_EQ(zelvar_rig_write(rig, nullptr, &options), ZELVAR_OK) << zelvar_rig_error(rig);
  const std::string command = std::string(ZELVAR_RIG) + " '" + scene + "' --quiet --gltf '" +
                              theirs +
                              "' --gltf-skin --gltf-rest-frame 20 --gltf-mesh tube "
                              "--gltf-tube-radius 0.4 --gltf-tube-sides 7 --gltf-no-gizmos "
                              "--gltf-no-curve";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_FALSE(ReadFile(theirs).empty());
  EXPECT_TRUE(ReadFile(ours) == ReadFile(theirs));

  const std::string missing = (folder / "none.obj").string();
  const struct {
    const char* name;
    int skin;
    int restFrame;  // 0: none
    const char* mesh;
    int sides;
    zelvar_status status;
  } failures[] = {
      {"a mesh without a skin", 0, 0, "tube", 12, ZELVAR_ERROR_USAGE},
      {"a rest frame outside the frames", 1, 49, nullptr, 12, ZELVAR_ERROR_USAGE},
      {"a tube of two sides", 1, 0, "tube", 2, ZELVAR_ERROR_USAGE},
      {"a mesh file that does not exist", 1, 0, missing.c_str(), 12, ZELVAR_ERROR_SCENE},
  };
  for (const auto& c : failures) {
    zelvar_write_options_init(&options);
    const std::string path = (folder / "refused.glb").string();
    options.gltf_path = path.c_str();
    options.skin = c.skin;
    options.has_rest_frame = c.restFrame != 0;
    options.rest_frame = c.restFrame;
    options.mesh = c.mesh;
    options.tube_sides = c.sides;
    EXPECT_EQ(zelvar_rig_write(rig, nullptr, &options), c.status) << c.name;
    EXPECT_STRNE(zelvar_rig_error(rig), "") << c.name;
    EXPECT_FALSE(fs::exists(path)) << c.name;
  }
  zelvar_rig_close(rig);
  fs::remove_all(folder);
}

TEST(CInterface, AWriteThatWarnsWithWarningsAsErrorsWritesNothing) {
  const std::string spine = ReadFile(Example("straight_spine.json"));
  // A misspelt setting warns in the frames and at the end; a setting no operator reads only at
  // the end, as zelvar-rig's --warnings-as-errors counts it too. Each with one job and with three.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"misspelt", Replace(spine, "\"ManualTwist\"", "\"ManualTwst\"")},
      {"unread", Replace(spine, "\"ManualTwist\"", "\"Unused\": 1, \"ManualTwist\"")},
  };
  for (const auto& c : cases) {
    for (int jobs : {1, 3}) {
      zelvar_rig* rig = nullptr;
      ASSERT_EQ(
          zelvar_rig_open_text(c.text.data(), c.text.size(), "warned.json", nullptr, nullptr, &rig),
          ZELVAR_OK)
          << zelvar_thread_error();
      const fs::path path = fs::temp_directory_path() / "zelvar_capi_warned.json";
      fs::remove(path);
      zelvar_write_options options;
      zelvar_write_options_init(&options);
      const std::string json = path.string();
      options.json_path = json.c_str();
      options.warnings_as_errors = 1;
      options.jobs = jobs;
      EXPECT_EQ(zelvar_rig_write(rig, nullptr, &options), ZELVAR_WARNINGS) << c.name << jobs;
      EXPECT_FALSE(fs::exists(path)) << c.name << jobs;
      options.warnings_as_errors = 0;
      EXPECT_EQ(zelvar_rig_write(rig, nullptr, &options), ZELVAR_OK) << c.name << jobs;
      EXPECT_TRUE(fs::exists(path)) << c.name << jobs;
      fs::remove(path);
      zelvar_rig_close(rig);
    }
  }
}

// A plug-in whose entry point throws fails the call with ZELVAR_ERROR_PLUGIN and zelvar-rig's
// message (the entry point, the library, what was thrown), wherever the throw comes: opening,
// evaluating, or a write's teardown. Nothing is written, and the rig takes no call after it.
TEST(CInterface, APluginThatThrowsFailsTheCallAndTheRigAfterIt) {
  const std::string scene = R"({
    "objects": [{"name": "rig"}],
    "blobs": [{"owner": "rig", "name": "In"}, {"owner": "rig", "name": "Out"}],
    "commands": [{"command": "ApplyFixtureCopy", "arguments": ["rig.Out", "rig.In"]}]})";
  enum Stage { kOpen, kEvaluate, kWrite };
  const struct {
    const char* library;
    Stage stage;          // the call that fails
    const char* where;    // what the message begins with
    const char* message;  // after "<entry point> of <library> threw "
  } rows[] = {
      {"fixture_throws_in_XSILoadPlugin", kOpen, "",
       R"(std::runtime_error: "XSILoadPlugin broke"; the library is not loaded)"},
      {"fixture_throws_in_ApplyFixtureCopy_Init", kOpen, "",
       R"(std::runtime_error: "ApplyFixtureCopy_Init broke")"},
      {"fixture_throws_in_ApplyFixtureCopy_Execute", kOpen,
       "throwing.json: commands[0] ApplyFixtureCopy: ",
       R"(std::runtime_error: "ApplyFixtureCopy_Execute broke")"},
      {"fixture_throws_in_FixtureCopy_Define", kOpen,
       "throwing.json: commands[0] ApplyFixtureCopy: ",
       R"(std::runtime_error: "FixtureCopy_Define broke" for FixtureCopy1)"},
      {"fixture_throws_in_FixtureCopy_Init", kEvaluate,
       "frame 1: ", R"(std::runtime_error: "FixtureCopy_Init broke" for FixtureCopy1)"},
      {"fixture_throws_in_FixtureCopy_Update", kEvaluate,
       "frame 1: ", R"(std::runtime_error: "FixtureCopy_Update broke" for FixtureCopy1)"},
      {"fixture_throws_an_int_in_FixtureCopy_Update", kEvaluate,
       "frame 1: ", "an exception of type int for FixtureCopy1"},
      {"fixture_throws_in_FixtureCopy_Term", kWrite, "unloading the plug-in: ",
       R"(std::runtime_error: "FixtureCopy_Term broke" for FixtureCopy1)"},
      {"fixture_throws_in_XSIUnloadPlugin", kWrite,
       "unloading the plug-in: ", R"(std::runtime_error: "XSIUnloadPlugin broke")"},
  };
  const fs::path report = fs::temp_directory_path() / "zelvar_capi_throwing.json";
  const std::string reportPath = report.string();
  zelvar_write_options options;
  zelvar_write_options_init(&options);
  options.json_path = reportPath.c_str();
  for (const auto& row : rows) {
    const std::string library = std::string(FIXTURE_FOLDER "/") + row.library + ".so";
    const std::string name = row.library;
    const std::string fault = std::string(row.where) + name.substr(name.find("_in_") + 4) + " of " +
                              library + " threw " + row.message;
    fs::remove(report);
    zelvar_rig* rig = nullptr;
    const zelvar_status opened = zelvar_rig_open_text(scene.data(), scene.size(), "throwing.json",
                                                      library.c_str(), nullptr, &rig);
    if (row.stage == kOpen) {
      EXPECT_EQ(opened, ZELVAR_ERROR_PLUGIN) << row.library;
      EXPECT_EQ(zelvar_thread_error(), fault) << row.library;
      EXPECT_EQ(rig, nullptr) << row.library;
      continue;
    }
    ASSERT_EQ(opened, ZELVAR_OK) << row.library << ": " << zelvar_thread_error();
    zelvar_frame_info info{};
    const zelvar_status evaluated = zelvar_rig_evaluate(rig, 1, nullptr, &info);
    if (row.stage == kEvaluate) {
      EXPECT_EQ(evaluated, ZELVAR_ERROR_PLUGIN) << row.library;
      EXPECT_EQ(zelvar_rig_error(rig), fault) << row.library;
      int frame = 0;
      EXPECT_EQ(zelvar_rig_frame_number(rig, &frame), ZELVAR_ERROR_USAGE) << row.library;
    } else {
      EXPECT_EQ(evaluated, ZELVAR_OK) << row.library << ": " << zelvar_rig_error(rig);
    }
    EXPECT_EQ(zelvar_rig_write(rig, nullptr, &options), ZELVAR_ERROR_PLUGIN) << row.library;
    if (row.stage == kWrite) {
      EXPECT_EQ(zelvar_rig_error(rig), fault) << row.library;
    }
    EXPECT_FALSE(fs::exists(report)) << row.library;
    // Refused from now on, naming what the plug-in threw.
    for (const zelvar_status status :
         {zelvar_rig_evaluate(rig, 1, nullptr, &info), zelvar_rig_set_double(rig, "x", 1.0)}) {
      EXPECT_EQ(status, ZELVAR_ERROR_PLUGIN) << row.library;
      EXPECT_NE(std::string(zelvar_rig_error(rig)).find("(" + fault + ")"), std::string::npos)
          << row.library << ": " << zelvar_rig_error(rig);
    }
    zelvar_rig_close(rig);
  }
  // The same scene through the library that does not throw evaluates and writes.
  const std::string working = FIXTURE_FOLDER "/fixture_plugin.so";
  zelvar_rig* rig = nullptr;
  ASSERT_EQ(zelvar_rig_open_text(scene.data(), scene.size(), "throwing.json", working.c_str(),
                                 nullptr, &rig),
            ZELVAR_OK)
      << zelvar_thread_error();
  EXPECT_EQ(zelvar_rig_evaluate(rig, 1, nullptr, nullptr), ZELVAR_OK) << zelvar_rig_error(rig);
  EXPECT_EQ(zelvar_rig_write(rig, nullptr, &options), ZELVAR_OK) << zelvar_rig_error(rig);
  EXPECT_TRUE(fs::exists(report));
  fs::remove(report);
  zelvar_rig_close(rig);
}

// A plug-in path without a '/' is the file in the current folder, which the loader does not
// search by itself.
TEST(CInterface, APluginPathWithoutASlashIsTheCurrentFoldersFile) {
  const std::string copyRig = R"({"objects": [{"name": "rig"}],
    "blobs": [{"owner": "rig", "name": "In"}, {"owner": "rig", "name": "Out"}],
    "commands": [{"command": "ApplyFixtureCopy", "arguments": ["rig.Out", "rig.In"]}]})";
  const fs::path before = fs::current_path();
  const fs::path empty = fs::temp_directory_path() / "zelvar_capi_no_plugin_here";
  fs::create_directories(empty);
  const struct {
    fs::path folder;
    zelvar_status status;
  } rows[] = {{FIXTURE_FOLDER, ZELVAR_OK}, {empty, ZELVAR_ERROR_PLUGIN}};
  for (const auto& row : rows) {
    fs::current_path(row.folder);
    zelvar_rig* rig = nullptr;
    EXPECT_EQ(zelvar_rig_open_text(copyRig.data(), copyRig.size(), "copy.json", "fixture_plugin.so",
                                   nullptr, &rig),
              row.status)
        << row.folder << ": " << zelvar_thread_error();
    if (row.status != ZELVAR_OK) {
      EXPECT_NE(std::string(zelvar_thread_error()).find("./fixture_plugin.so"), std::string::npos)
          << zelvar_thread_error();
    }
    zelvar_rig_close(rig);
  }
  fs::current_path(before);
}

// Eight rigs of different scenes and plug-ins, each on a thread of its own at once, give the
// frames each gives alone.
TEST(CInterface, RigsOnThreadsOfTheirOwnGiveTheirSingleThreadResults) {
  const std::vector<std::string> scenes = {"straight_spine.json", "s_curve_stretch.json",
                                           "tail_by_index.json", "guide/twist_keyed.json"};
  struct Run {
    std::string scene;
    const char* plugin;
    std::vector<Frame> frames;
  };
  std::vector<Run> runs;
  for (int i = 0; i < 8; ++i) {
    // The default plug-in (ZelvarSpline, or Zelvar where it is the only one) and Zelvar.
    runs.push_back({Example(scenes[i % scenes.size()]), i < 4 ? nullptr : "Zelvar", {}});
  }
  const auto run = [](Run& into) {
    zelvar_rig* rig = nullptr;
    if (zelvar_rig_open_file(into.scene.c_str(), into.plugin, nullptr, &rig) != ZELVAR_OK) {
      return;
    }
    zelvar_frame_range frames{};
    zelvar_rig_frames(rig, &frames);
    for (int frame = frames.first; frame <= frames.last; ++frame) {
      into.frames.push_back(Evaluate(rig, frame));
    }
    zelvar_rig_close(rig);
  };
  std::vector<Run> alone = runs;
  for (Run& one : alone) {
    run(one);
  }
  std::vector<std::thread> threads;
  for (Run& one : runs) {
    threads.emplace_back(run, std::ref(one));
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    ASSERT_FALSE(alone[i].frames.empty()) << runs[i].scene;
    EXPECT_TRUE(runs[i].frames == alone[i].frames)
        << runs[i].scene << " " << (runs[i].plugin != nullptr ? runs[i].plugin : "default");
  }
}

}  // namespace
