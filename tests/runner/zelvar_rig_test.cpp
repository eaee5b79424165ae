// The built zelvar-rig run end to end, through the built plug-in libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "runner/outputs/spine_twist.h"
#include "runner/outputs/table_writer.h"
#include "runner/rig_report.h"
#include "runner/run/rig_run.h"
#include "sdk/math/rotation.h"
#include "tests/runner/rig_process.h"

namespace {

namespace fs = std::filesystem;
using rigtest::kRig;
using rigtest::ReadText;
using rigtest::Replace;
using rigtest::RigRun;
using rigtest::RunRig;
using rigtest::SceneFile;
using rigtest::TemporaryFolder;

// The plug-in libraries of this build, by target name.
std::map<std::string, std::string> Plugins() {
  std::map<std::string, std::string> plugins;
  std::stringstream list(ZELVAR_RIG_PLUGINS);
  std::string entry;
  while (std::getline(list, entry, ',')) {
    const std::size_t equals = entry.find('=');
    plugins[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  return plugins;
}

std::vector<std::string> Examples() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(ZELVAR_SOURCE_DIR) / "examples")) {
    if (entry.path().extension() == ".json") {
      names.push_back(entry.path().stem().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Each example, with each plug-in library of this build, prints exactly its stored table and
// warns of nothing (no flip, no NaN).
TEST(ZelvarRig, ExamplesMatchTheirExpectedResults) {
  ASSERT_FALSE(Plugins().empty());
  ASSERT_GE(Examples().size(), 3u);
  for (const auto& [library, path] : Plugins()) {
    for (const std::string& example : Examples()) {
      const RigRun run = RunRig("examples/" + example + ".json --plugin '" + path + "'");
      const fs::path expected = fs::path(RUNNER_EXPECTED_DIR) / library / (example + ".txt");
      ASSERT_TRUE(fs::exists(expected))
          << expected << " is missing: build the target regenerate-runner-expected";
      EXPECT_EQ(run.exitCode, 0) << library << " " << example << ": " << run.err;
      EXPECT_EQ(run.err, "") << library << " " << example;
      EXPECT_EQ(run.out, ReadText(expected)) << library << " " << example;
    }
  }
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream stream(line);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) {
    words.push_back(word);
  }
  return words;
}

// How far apart, in degrees, the rotation of a table row's Euler angles is from a quaternion.
double TurnBetween(const std::vector<std::string>& degrees, const nlohmann::json& quaternion) {
  constexpr double kRadiansPerDegree = 0.017453292519943295;
  XSI::MATH::CRotation rotation;
  rotation.SetFromXYZAngles(XSI::MATH::CVector3(std::stod(degrees[0]) * kRadiansPerDegree,
                                                std::stod(degrees[1]) * kRadiansPerDegree,
                                                std::stod(degrees[2]) * kRadiansPerDegree));
  const XSI::MATH::CQuaternion q = rotation.GetQuaternion();
  const double dot =
      q.GetX() * quaternion[0].get<double>() + q.GetY() * quaternion[1].get<double>() +
      q.GetZ() * quaternion[2].get<double>() + q.GetW() * quaternion[3].get<double>();
  return 2.0 * std::acos(std::min(1.0, std::fabs(dot))) / kRadiansPerDegree;
}

// The JSON report holds, at full precision, the numbers the table prints rounded; the table's
// Euler angles, filtered to run on smoothly, are the rotation of the JSON's quaternion (the
// S-curve's host angles jump between vertebrae 8 and 9).
TEST(ZelvarRig, TableAndJsonCarryTheSameNumbers) {
  struct Case {
    const char* example;
    std::size_t frames;
    std::size_t vertebrae;
  };
  for (const Case& c : {Case{"tail_by_index", 48, 11}, Case{"s_curve_stretch", 1, 12}}) {
    const fs::path json = TemporaryFolder() / (std::string(c.example) + ".json");
    const RigRun run =
        RunRig("examples/" + std::string(c.example) + ".json --json '" + json.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Table rows by frame and vertebra: the ten numbers after the name.
    std::map<std::pair<int, std::string>, std::vector<std::string>> rows;
    std::istringstream table(run.out);
    int frame = 0;
    for (std::string line; std::getline(table, line);) {
      const std::vector<std::string> words = Words(line);
      if (words.size() == 2 && words[0] == "frame") {
        frame = std::stoi(words[1]);
      } else if (frame != 0 && words.size() == 11 && words[0] != "vertebra") {
        rows[{frame, words[0]}] = {words.begin() + 1, words.end()};
      }
    }
    const nlohmann::json report = nlohmann::json::parse(ReadText(json));
    ASSERT_EQ(report["frames"].size(), c.frames);
    std::size_t compared = 0;
    for (const auto& frameReport : report["frames"]) {
      for (const auto& vertebra : frameReport["vertebrae"]) {
        const auto row = rows.find({frameReport["frame"].get<int>(), vertebra["name"]});
        ASSERT_NE(row, rows.end()) << vertebra["name"] << " in frame " << frameReport["frame"];
        std::vector<std::string> fromJson = {runner::TableNumber(vertebra["percentage"])};
        for (const char* key : {"position", "scaling"}) {
          for (const auto& component : vertebra[key]) {
            fromJson.push_back(runner::TableNumber(component));
          }
        }
        std::vector<std::string> fromTable = {row->second[0]};
        fromTable.insert(fromTable.end(), row->second.begin() + 1, row->second.begin() + 4);
        fromTable.insert(fromTable.end(), row->second.begin() + 7, row->second.end());
        const std::string where = c.example + (" " + vertebra["name"].get<std::string>()) +
                                  " in frame " + std::to_string(frameReport["frame"].get<int>());
        EXPECT_EQ(fromJson, fromTable) << where;
        // Six decimals of a degree: the rotations agree to well under a thousandth of a degree.
        EXPECT_LT(
            TurnBetween({row->second.begin() + 4, row->second.begin() + 7}, vertebra["quaternion"]),
            1e-4)
            << where;
        ++compared;
      }
    }
    EXPECT_EQ(compared, rows.size());
    EXPECT_EQ(compared, c.frames * c.vertebrae);
  }
}

// Every class of bad input: its exit code and a message that says what and where, never a crash.
TEST(ZelvarRig, BadInputGivesItsMessageAndExitCode) {
  struct Case {
    const char* name;
    std::string arguments;
    int exitCode;
    std::string message;
  };
  const std::string bad = SceneFile("bad.json", "{\n  \"objects\": [\n    {\"name\": }\n");
  const std::string misspelt =
      SceneFile("key.json",
                Replace(kRig, R"({"name": "base"})", R"({"name": "base", "rotaton": [0, 0, 0]})"));
  const Case cases[] = {
      {"malformed JSON", "'" + bad + "'", 2, bad + ":3:14: malformed JSON: syntax error"},
      {"unknown key", "'" + misspelt + "'", 2, "objects[1]: unknown key \"rotaton\""},
      {"wrong type",
       "'" + SceneFile("type.json", Replace(kRig, R"("count": 2)", R"("count": "2")")) + "'", 2,
       "vertebrae.count: expected an integer from 1 to 1000, got a string"},
      {"curve the host cannot build",
       "'" +
           SceneFile("knots.json", Replace(kRig, R"("points")",
                                           R"("knots": [0, 0, 0, 0, 1, 1, 1, 0.5], "points")")) +
           "'",
       2, "curves[0]: the curve cannot be built: "},
      {"operator parameter the operator lacks",
       "'" +
           SceneFile("parameter.json",
                     Replace(kRig, R"("rig.SpineProperties"]})",
                             R"("rig.SpineProperties"], "parameters": {"InitLenght": 5}})")) +
           "'",
       2,
       "commands[0].parameters.InitLenght: the operator ZelvarSpline has no parameter "
       "\"InitLenght\" (its parameters: InitLength)"},
      {"command the plug-in did not register",
       "'" +
           SceneFile("command.json",
                     Replace(kRig, R"("ApplyZelvarSpline")", R"("ApplyZelvarSpine")")) +
           "'",
       4,
       "commands[0]: the plug-in ZelvarPlugin did not register a command \"ApplyZelvarSpine\" "
       "(it registered: ApplyZelvarVertebra, ApplyZelvarSpline)"},
      {"plug-in that does not exist",
       "'" + SceneFile("rig.json", kRig) + "' --plugin /nonexistent/libNoSuch.so", 3,
       "/nonexistent/libNoSuch.so"},
      {"plug-in that is not a library",
       "'" + SceneFile("rig.json", kRig) + "' --plugin '" + bad + "'", 3, bad},
      {"scene file that does not exist", "/nonexistent/rig.json", 2,
       "/nonexistent/rig.json: cannot open the scene file"},
      {"frame range backwards", "'" + SceneFile("rig.json", kRig) + "' --frames 5:1", 1,
       "--frames takes \"A:B\" with A <= B"},
      {"unknown option", "'" + SceneFile("rig.json", kRig) + "' --colour", 1,
       "zelvar-rig: error: The following argument was not expected: --colour"},
      {"option without its value", "'" + SceneFile("rig.json", kRig) + "' --svg-rows", 1,
       "zelvar-rig: error: --svg-rows: 1 required INT:INT in [1 - 64] missing"},
      {"malformed JSON from standard input", "- < '" + bad + "'", 2,
       "zelvar-rig: error: <stdin>:3:14: malformed JSON: syntax error"},
      {"unknown key from standard input", "- < '" + misspelt + "'", 2,
       "zelvar-rig: error: <stdin>:"},
      {"standard input served", "- --serve < '" + SceneFile("rig.json", kRig) + "'", 1,
       "--serve cannot read the scene from standard input (-)"},
      {"jobs below 0", "'" + SceneFile("rig.json", kRig) + "' --jobs -1", 1,
       "zelvar-rig: error: --jobs: Value -1 not in range 0 to 256"},
      {"jobs beyond the most", "'" + SceneFile("rig.json", kRig) + "' --jobs 257", 1,
       "zelvar-rig: error: --jobs: Value 257 not in range 0 to 256"},
      {"plug-in name the plug-in folder lacks",
       "'" + SceneFile("rig.json", kRig) + "' --plugin ZelvarSpine", 3,
       "zelvar-rig: error: no plug-in \"ZelvarSpine\" in "},
      {"empty plug-in", "'" + SceneFile("rig.json", kRig) + "' --plugin ''", 1,
       "zelvar-rig: error: --plugin is empty: give a plug-in's name (ZelvarSpline or Zelvar) or "
       "a library's path\n"},
      {"command a plug-in without a name did not register",
       "'" + SceneFile("unnamed_plugin.json", kRig) +
           "' --plugin '" FIXTURE_FOLDER "/fixture_without_name.so'",
       4,
       "commands[0]: the plug-in fixture_without_name.so (which gave itself no name) did not "
       "register a command \"ApplyZelvarSpline\" (it registered: ApplyFixtureCopy)"},
  };
  for (const Case& c : cases) {
    const RigRun run = RunRig(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos)
        << c.name << "\n  got:      " << run.err << "\n  expected: " << c.message;
  }
}

// A plug-in whose entry point throws ends the run with exit code 3, naming the entry point, the
// library and what was thrown, wherever the throw comes: loading, a command, an operator's
// Define, Init or Update (the run ends at that frame), or the teardown. No output is put in place.
TEST(ZelvarRig, APluginThatThrowsEndsTheRunWithExitCode3) {
  const std::string scene = SceneFile("throwing.json", R"({
    "objects": [{"name": "rig"}],
    "blobs": [{"owner": "rig", "name": "In"}, {"owner": "rig", "name": "Out"}],
    "commands": [{"command": "ApplyFixtureCopy", "arguments": ["rig.Out", "rig.In"]}]})");
  const struct {
    const char* library;
    const char* message;  // after "<entry point> of <library> threw "
    const char* where;    // what the message begins with
  } rows[] = {
      {"fixture_throws_in_XSILoadPlugin",
       R"(std::runtime_error: "XSILoadPlugin broke"; the library is not loaded)", ""},
      {"fixture_throws_in_ApplyFixtureCopy_Init",
       R"(std::runtime_error: "ApplyFixtureCopy_Init broke")", ""},
      {"fixture_throws_in_ApplyFixtureCopy_Execute",
       R"(std::runtime_error: "ApplyFixtureCopy_Execute broke")", "commands[0] ApplyFixtureCopy: "},
      {"fixture_throws_in_FixtureCopy_Define",
       R"(std::runtime_error: "FixtureCopy_Define broke" for FixtureCopy1)",
       "commands[0] ApplyFixtureCopy: "},
      {"fixture_throws_in_FixtureCopy_Init",
       R"(std::runtime_error: "FixtureCopy_Init broke" for FixtureCopy1)", "frame 1: "},
      {"fixture_throws_in_FixtureCopy_Update",
       R"(std::runtime_error: "FixtureCopy_Update broke" for FixtureCopy1)", "frame 1: "},
      {"fixture_throws_an_int_in_FixtureCopy_Update", "an exception of type int for FixtureCopy1",
       "frame 1: "},
      {"fixture_throws_in_FixtureCopy_Term",
       R"(std::runtime_error: "FixtureCopy_Term broke" for FixtureCopy1)",
       "unloading the plug-in: "},
      {"fixture_throws_in_XSIUnloadPlugin", R"(std::runtime_error: "XSIUnloadPlugin broke")",
       "unloading the plug-in: "},
  };
  const fs::path report = TemporaryFolder() / "throwing_report.json";
  // With several jobs, over frames that several rigs take, the run ends as with one.
  for (const auto& row : rows) {
    for (const char* jobs : {"", " --frames 1:30 --jobs 3"}) {
      const std::string library = std::string(FIXTURE_FOLDER "/") + row.library + ".so";
      const std::string name = row.library;
      const std::string entry = name.substr(name.find("_in_") + 4);
      fs::remove(report);
      const RigRun run = RunRig("'" + scene + "' --plugin '" + library + "' --json '" +
                                report.string() + "'" + jobs);
      EXPECT_EQ(run.exitCode, 3) << row.library << jobs << ": " << run.err;
      EXPECT_NE(run.err.find(std::string(row.where) + entry + " of " + library + " threw " +
                             row.message + "\n"),
                std::string::npos)
          << row.library << jobs << ": " << run.err;
      EXPECT_FALSE(fs::exists(report)) << row.library << jobs;
    }
  }
  // The same scene through the library that does not throw runs.
  EXPECT_EQ(RunRig("'" + scene + "' --quiet --plugin '" +
                   (std::string(FIXTURE_FOLDER "/") + "fixture_plugin.so") + "'")
                .exitCode,
            0);
}

// "--plugin fixture.so" is the file of that name in the current folder, never one that the
// loader would find along LD_LIBRARY_PATH, also when the current folder has none.
TEST(ZelvarRig, APluginPathWithoutASlashIsTheCurrentFoldersFile) {
  const std::string scene = SceneFile("current_folder.json", R"({
    "objects": [{"name": "rig"}],
    "blobs": [{"owner": "rig", "name": "In"}, {"owner": "rig", "name": "Out"}],
    "commands": [{"command": "ApplyFixtureCopy", "arguments": ["rig.Out", "rig.In"]}]})");
  const fs::path root = TemporaryFolder() / "current_folder";
  fs::remove_all(root);
  const fs::path holding = root / "holding", empty = root / "empty", searched = root / "searched";
  for (const fs::path& folder : {holding, empty, searched}) {
    fs::create_directories(folder);
  }
  fs::copy_file(FIXTURE_FOLDER "/fixture_plugin.so", holding / "fixture.so");
  // The loader's path holds a library of the same name, which fails as it loads.
  fs::copy_file(FIXTURE_FOLDER "/fixture_throws_in_XSILoadPlugin.so", searched / "fixture.so");
  const auto runFrom = [&](const fs::path& folder) {
    return rigtest::RunProgram("/usr/bin/env", "-C '" + folder.string() + "' LD_LIBRARY_PATH='" +
                                                   searched.string() + "' '" ZELVAR_RIG "' '" +
                                                   scene + "' --quiet --plugin fixture.so");
  };
  const RigRun fromHolding = runFrom(holding);
  EXPECT_EQ(fromHolding.exitCode, 0) << fromHolding.err;
  const RigRun fromEmpty = runFrom(empty);
  EXPECT_EQ(fromEmpty.exitCode, 3) << fromEmpty.err;
  EXPECT_NE(fromEmpty.err.find("./fixture.so"), std::string::npos) << fromEmpty.err;
  EXPECT_EQ(fromEmpty.err.find("XSILoadPlugin broke"), std::string::npos) << fromEmpty.err;
}

// "--frames A" is the one frame A, as "--frame A" is.
TEST(ZelvarRig, FramesWithOneNumberIsThatFrame) {
  const std::string scene = "'" + SceneFile("one_frame.json", kRig) + "' --quiet --json ";
  std::vector<std::string> reports;
  for (const char* frames : {"--frames 5", "--frame 5", "--frames 5:5"}) {
    const fs::path report = TemporaryFolder() / "one_frame_report.json";
    const RigRun run = RunRig(scene + "'" + report.string() + "' " + frames);
    ASSERT_EQ(run.exitCode, 0) << frames << ": " << run.err;
    const nlohmann::json frameList = nlohmann::json::parse(ReadText(report)).at("frames");
    ASSERT_EQ(frameList.size(), 1u) << frames;
    EXPECT_EQ(frameList[0].at("frame"), 5) << frames;
    reports.push_back(frameList.dump());
  }
  EXPECT_EQ(reports[0], reports[1]);
  EXPECT_EQ(reports[0], reports[2]);
}

// A plug-in given by its name is the library of that name in the build's plug-in folder: the run
// is the one through the library's path.
TEST(ZelvarRig, PluginByNameIsThatLibraryOfThePluginFolder) {
  const std::string scene = "examples/straight_spine.json --quiet --json ";
  for (const auto& [library, path] : Plugins()) {
    const fs::path byName = TemporaryFolder() / ("by_name_" + library + ".json");
    const fs::path byPath = TemporaryFolder() / ("by_path_" + library + ".json");
    ASSERT_EQ(RunRig(scene + "'" + byName.string() + "' --plugin " + library).exitCode, 0);
    ASSERT_EQ(RunRig(scene + "'" + byPath.string() + "' --plugin '" + path + "'").exitCode, 0);
    const std::string report = ReadText(byName);
    EXPECT_EQ(report, ReadText(byPath)) << library;
    EXPECT_EQ(nlohmann::json::parse(report).at("version"), ZELVAR_VERSION) << library;
  }
}

// --version names the project's version; --help lists every exit code, and the examples it gives
// run as they are written.
TEST(ZelvarRig, VersionAndHelpWithItsExamples) {
  const RigRun version = RunRig("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "zelvar-rig " ZELVAR_VERSION "\n");
  const RigRun help = RunRig("--help");
  ASSERT_EQ(help.exitCode, 0) << help.err;
  // The short forms print the same.
  EXPECT_EQ(RunRig("-V").out, version.out);
  EXPECT_EQ(RunRig("-h").out, help.out);
  const std::size_t codes = help.out.find("\nExit codes:\n");
  ASSERT_NE(codes, std::string::npos) << help.out;
  for (int code = runner::kExitSuccess; code <= runner::kExitWarnings; ++code) {
    EXPECT_NE(help.out.find("\n  " + std::to_string(code) + "  ", codes), std::string::npos)
        << "exit code " << code;
  }
  // The examples run in a folder of their own, which sees the checkout's examples.
  const fs::path folder = TemporaryFolder() / "help_examples";
  fs::create_directories(folder);
  fs::remove(folder / "examples");
  fs::create_directory_symlink(fs::path(ZELVAR_SOURCE_DIR) / "examples", folder / "examples");
  std::istringstream lines(help.out.substr(help.out.find("\nExamples:\n")));
  int examples = 0;
  for (std::string line; std::getline(lines, line);) {
    const std::string prompt = "    zelvar-rig ";
    if (line.rfind(prompt, 0) != 0) {
      continue;
    }
    // An example continues on the next line after a backslash, as in a shell.
    for (std::string next; !line.empty() && line.back() == '\\' && std::getline(lines, next);) {
      line.back() = ' ';
      line += next;
    }
    ++examples;
    const std::string command = "cd '" + folder.string() + "' && '" ZELVAR_RIG "' " +
                                line.substr(prompt.size()) + " > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << line;
  }
  EXPECT_EQ(examples, 2);
  for (const char* output : {"s_curve_stretch.svg", "tail.json", "tail.html"}) {
    EXPECT_TRUE(fs::is_regular_file(folder / output)) << output;
  }
}

// A scene read from standard input ("-") runs as its file does: the same table and JSON, but for
// the scene's name, "<stdin>"; -q prints no table, as --quiet.
TEST(ZelvarRig, SceneFromStandardInputRunsAsItsFile) {
  const fs::path folder = TemporaryFolder() / "standard_input";
  fs::create_directories(folder);
  const std::string scene = "examples/tail_by_index.json";
  const RigRun fromFile =
      RunRig(scene + " --frames 1:3 --json '" + (folder / "file.json").string() + "'");
  const RigRun fromInput =
      RunRig("- --frames 1:3 --json '" + (folder / "stdin.json").string() + "' < " + scene);
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
  ASSERT_EQ(fromInput.exitCode, 0) << fromInput.err;
  EXPECT_EQ(Replace(fromFile.out, "scene " + scene, "scene <stdin>"), fromInput.out);
  nlohmann::json fileReport = nlohmann::json::parse(ReadText(folder / "file.json"));
  nlohmann::json inputReport = nlohmann::json::parse(ReadText(folder / "stdin.json"));
  EXPECT_EQ(fileReport["scene"], scene);
  EXPECT_EQ(inputReport["scene"], "<stdin>");
  fileReport.erase("scene");
  inputReport.erase("scene");
  EXPECT_EQ(fileReport, inputReport);

  const RigRun quiet = RunRig("- -q --json - < " + scene);
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(nlohmann::json::parse(quiet.out)["scene"], "<stdin>");
}

// Numbers at the ends of double precision: each row a small scene with its exit code and the
// message (an error, or a warning naming the record and the frame).
TEST(ZelvarRig, NumbersAtTheEndsOfDoublePrecision) {
  const std::string base = R"({"name": "base"})";
  const std::string points = R"([[0, 0, 0], [0, 3, 0], [0, 7, 0], [0, 10, 0]])";
  std::string hugeDoubles;  // 1e300 in every double of the table, little-endian
  for (int i = 0; i < 1792 / 8; ++i) {
    hugeDoubles += "9c7500883ce4377e";
  }
  const std::string preloaded =
      Replace(Replace(kRig, R"({"owner": "rig", "name": "SplineBlob"})",
                      R"({"owner": "rig", "name": "SplineBlob", "bytes": ")" + hugeDoubles + "\"}"),
              R"("commands": [{"command": "ApplyZelvarSpline",
                "arguments": ["rig.SplineBlob", "spine.crvlist", "spine.kine.global",
                              "base.kine.global", "target.kine.global", "rig.SpineProperties"]}],)",
              R"("commands": [],)");
  struct Case {
    const char* name;
    std::string scene;
    std::string options;
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {"zero quaternion", Replace(kRig, base, R"({"name": "base", "quaternion": [0, 0, 0, 0]})"),
       "", 2, "objects[1].quaternion: the quaternion [0, 0, 0, 0] cannot be normalised"},
      {"zero quaternion key",
       Replace(
           kRig, base,
           R"({"name": "base", "quaternion": {"keys": [[1, [0, 0, 0, 1]], [2, [0, 0, 0, 0]]]}})"),
       "", 2, "objects[1].quaternion.keys[1][1]: the quaternion [0, 0, 0, 0] cannot be normalised"},
      {"keys that blend to zero",
       Replace(
           kRig, base,
           R"({"name": "base", "quaternion": {"keys": [[1, [0, 0, 0, 1]], [3, [0, 0, 0, -1]]]}})"),
       "--frames 1:3", 0,
       "warning: objects[1] \"base\", frame 2: the keyed quaternion blends to one of no direction"},
      {"weights 1e-4 and 1e4",
       Replace(kRig, points, points + R"(, "degree": 1, "weights": [1e-4, 1e4, 1e-4, 1e4])"), "", 2,
       "curves[0]: the curve cannot be built: the largest weight is more than 1e4 times"},
      {"weights 1e-300 and 1e300",
       Replace(kRig, points, points + R"(, "weights": [1e-300, 1, 1, 1e300])"), "", 2,
       "curves[0]: the curve cannot be built: the largest weight is more than 1e4 times"},
      {"knots from -1e308 to 1e308",
       Replace(
           kRig, points,
           points + R"(, "knots": [-1e308, -1e308, -1e308, -1e308, 1e308, 1e308, 1e308, 1e308])"),
       "", 2, "curves[0]: the curve cannot be built: the knots span a range that overflows"},
      {"length not finite",
       Replace(kRig, points, R"([[0, 0, 0], [0, 1e308, 0], [0, -1e308, 0], [0, 10, 0]])"), "", 2,
       "curves[0]: the curve cannot be built: the curve is too large to measure"},
      {"keyed point not finite at frame 2",
       Replace(kRig, points,
               R"([[0, 0, 0], [0, 3, 0],
                   [0, {"keys": [[1, 7], [1.5, 1.7e308], [2.5, -1.7e308]]}, 0], [0, 10, 0]])"),
       "--frames 1:2", 0,
       "warning: curves[0] \"spine\", frame 2: the curve cannot take its keyed control points (a "
       "coordinate, weight or knot is not finite); it keeps its previous shape"},
      {"keyed points too far apart from frame 2 on",
       Replace(kRig, points,
               R"([[0, 0, 0], [0, {"keys": [[1, 3], [2, -1.7e308]]}, 0],
                   [0, {"keys": [[1, 7], [2, 1.7e308]]}, 0], [0, 10, 0]])"),
       "--frames 1:4", 0,
       "warning: curves[0] \"spine\", frames 2 to 4: the curve cannot take its keyed control "
       "points (the curve is too large to measure"},
      {"keyed point not finite, warnings as errors",
       Replace(kRig, points,
               R"([[0, 0, 0], [0, 3, 0],
                   [0, {"keys": [[1, 7], [1.5, 1.7e308], [2.5, -1.7e308]]}, 0], [0, 10, 0]])"),
       "--frames 1:2 --warnings-as-errors", 6, "frame 2: the curve cannot take"},
      {"blob of huge doubles: Euler angles", preloaded, "", 0,
       "warning: vertebra vertebra0, frame 1: its rotation angles became NaN"},
      // A quiet run reads no angles, but still warns of those it cannot report.
      {"blob of huge doubles: Euler angles, quiet", preloaded, "--quiet", 0,
       "warning: vertebra vertebra0, frame 1: its rotation angles became NaN"},
      {"blob of huge doubles: Euler angles, quiet, two jobs", preloaded,
       "--quiet --frames 1:16 --jobs 2", 0,
       "warning: vertebra vertebra0, frames 1 to 16: its rotation angles became NaN"},
      {"blob of huge doubles: scaling", preloaded, "", 0,
       "warning: vertebra vertebra0, frame 1: its scaling is larger than 1e15 in magnitude"},
  };
  for (const Case& c : cases) {
    const RigRun run = RunRig("'" + SceneFile("extreme.json", c.scene) + "' " + c.options);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos)
        << c.name << "\n  got:      " << run.err << "\n  expected: " << c.message;
  }

  // Quaternions whose squares overflow or underflow turn the base as their directions do.
  struct Direction {
    const char* extreme;
    const char* plain;
  };
  const Direction directions[] = {{"[1e308, 1e308, 0, 1e308]", "[1, 1, 0, 1]"},
                                  {"[5e-324, 0, 0, 5e-324]", "[1, 0, 0, 1]"}};
  for (const Direction& d : directions) {
    auto runWith = [&](const char* quaternion) {
      return RunRig("'" +
                    SceneFile("direction.json",
                              Replace(Replace(kRig, base,
                                              std::string(R"({"name": "base", "quaternion": )") +
                                                  quaternion + "}"),
                                      R"("AutomaticTwist": false)", R"("AutomaticTwist": true)")) +
                    "'");
    };
    const RigRun extreme = runWith(d.extreme);
    const RigRun plain = runWith(d.plain);
    EXPECT_EQ(extreme.exitCode, 0) << d.extreme << ": " << extreme.err;
    EXPECT_EQ(extreme.err, plain.err) << d.extreme;
    EXPECT_EQ(Replace(extreme.out, "direction.json", ""), Replace(plain.out, "direction.json", ""))
        << d.extreme;
  }
}

// An argument that names nothing is passed on as the host would pass it: the rig still runs,
// with a warning naming the command and the argument.
TEST(ZelvarRig, ArgumentThatNamesNoObjectIsPassedOnWithAWarning) {
  const std::string scene = SceneFile(
      "unresolved.json", Replace(kRig, R"("target.kine.global")", R"("targt.kine.global")"));
  const RigRun run = RunRig("'" + scene + "'");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("warning: commands[0] ApplyZelvarSpline: argument 4 "
                         "\"targt.kine.global\" names no object of the scene; passed on as given"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("vertebra1"), std::string::npos);
  EXPECT_EQ(RunRig("'" + scene + "' --warnings-as-errors").exitCode, 6);
}

// A vertebra operator reading an empty blob (no spline operator fills it) writes nothing: the
// table says so and the log holds the operator's message each frame.
TEST(ZelvarRig, UnfilledBlobLeavesVertebraeUnwritten) {
  std::string text = kRig;
  const std::size_t start = text.find(R"("commands")");
  const std::size_t end = text.find(R"("vertebrae")");
  text.erase(start, end - start);
  const RigRun run = RunRig("'" + SceneFile("unlinked.json", text) + "' --frames 1:2");
  std::string line;
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("(not written)"), std::string::npos) << run.out;
  // Such a vertebra has no place along the curve.
  for (std::istringstream table(run.out); std::getline(table, line);) {
    if (line.rfind("vertebra", 0) == 0 && line.rfind("vertebra ", 0) != 0) {
      EXPECT_EQ(Words(line)[1], "-") << line;
    }
  }
  std::size_t count = 0;
  for (std::size_t at = run.out.find("NOT LINKED!"); at != std::string::npos;
       at = run.out.find("NOT LINKED!", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 4u);  // two vertebrae, two frames
}

// The rig built to flip: the target turns on by only 20 degrees between two frames, but its
// quaternion comes out with the other sign, and the automatic twist swings the other way round.
TEST(ZelvarRig, FlipIsReportedOnARigBuiltToFlip) {
  const RigRun run = RunRig("'" RUNNER_FIXTURES_DIR "/flipping_target.json'");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("warning: flip: vertebra vertebra2, frame 2: turned by "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(" degrees since frame 1 beyond the curve's own turn of 0.0 degrees at "
                         "its place, more than its base and target turned (20.0 degrees)"),
            std::string::npos)
      << run.err;
  // The first vertebra carries no twist and so does not flip.
  EXPECT_EQ(run.err.find("vertebra vertebra0,"), std::string::npos) << run.err;
}

// Chains sharing a closed circle: the table filters each chain's angles along it from its own
// places, so the unrotated first vertebra at the seam reads (0, 0, 0), and the chain run down from
// the seam reads a full turn there, continuous with the vertebrae after it.
TEST(ZelvarRig, TableFiltersChainsAtASeamFromTheirOwnPlaces) {
  const RigRun run = RunRig("'" RUNNER_FIXTURES_DIR "/closed_circle_chains.json'");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const struct {
    const char* name;
    double place;
    double rotationZ;
  } rows[] = {{"a0", 0, 0}, {"b0", 0, 0}, {"b4", 100, 360}, {"c0", 100, 360}, {"c4", 0, 0}};
  for (const auto& row : rows) {
    std::istringstream table(run.out);
    std::string line;
    bool found = false;
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string name;
      double place, x, y, z, rx, ry, rz;
      if (fields >> name >> place >> x >> y >> z >> rx >> ry >> rz && name == row.name) {
        found = true;
        EXPECT_EQ(place, row.place) << line;
        EXPECT_EQ(rx, 0.0) << line;
        EXPECT_EQ(ry, 0.0) << line;
        EXPECT_EQ(rz, row.rotationZ) << line;
      }
    }
    EXPECT_TRUE(found) << row.name << "\n" << run.out;
  }
}

// Rigs where nothing flips although neighbouring vertebrae are far apart: two spines in one scene
// (the last vertebra of one and the first of the next are 120 degrees apart), and a tight but
// smooth S of 33 vertebrae whose neighbours turn by up to 106 degrees with the curve.
TEST(ZelvarRig, NoFlipWhereTheCurveOrAnotherSpineExplainsTheTurn) {
  for (const char* fixture : {"two_spines.json", "tight_s_curve.json"}) {
    const RigRun run = RunRig("'" RUNNER_FIXTURES_DIR "/" + std::string(fixture) +
                              "' --quiet --warnings-as-errors");
    EXPECT_EQ(run.exitCode, 0) << fixture << ": " << run.err;
    EXPECT_EQ(run.err, "") << fixture;
  }
}

// Each warning about the settings fires on a small rig that shows it, and counts for
// --warnings-as-errors.
TEST(ZelvarRig, SettingsThatTheRigLacksOrNoOperatorReadsAreWarnedOf) {
  struct Case {
    const char* name;
    std::string scene;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"a misspelt setting",
       Replace(kRig, R"("ManualTwist": 0.0)", R"("ManualTwst": 90)"),
       {"warning: rig.SpineProperties lacks the parameter \"ManualTwist\" that the plug-in reads "
        "(first in frame 1), so it reads an empty value (0, false or no curve); did you mean "
        "\"ManualTwst\"?\n",
        "warning: rig.SpineProperties: no operator reads its parameter \"ManualTwst\"; did you "
        "mean \"ManualTwist\", which the plug-in reads and the set lacks?\n"}},
      {"a setting left out",
       Replace(kRig, R"("XZ_Weight": 1.0, )", ""),
       {"warning: rig.SpineProperties lacks the parameter \"XZ_Weight\" that the plug-in reads "
        "(first in frame 1), so it reads an empty value (0, false or no curve)\n"}},
      {"a setting of no use",
       Replace(kRig, R"("Scale": false,)", R"("Scale": false, "Colour": 3,)"),
       {"warning: rig.SpineProperties: no operator reads its parameter \"Colour\"\n"}},
      {"a spread past the curve's end",
       Replace(kRig, R"("placement": "percentage")", R"("placement": "percentage", "to": 150)"),
       {"warning: vertebrae.to: 150 lies outside the Percentage range 0 to 100; the host keeps "
        "the vertebrae past 100 at 100, all at the curve's end\n"}},
  };
  for (const Case& c : cases) {
    const std::string scene = SceneFile("settings.json", c.scene);
    const RigRun run = RunRig("'" + scene + "' --quiet --frames 1:3");
    EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
    std::string expected;
    for (const std::string& warning : c.warnings) {
      expected += "zelvar-rig: " + warning;
    }
    // Once per set and parameter, not once per read or frame.
    EXPECT_EQ(run.err, expected) << c.name;
    EXPECT_EQ(RunRig("'" + scene + "' --quiet --warnings-as-errors").exitCode, 6) << c.name;
  }
}

// A base at the identity on a curve that starts along +X: the first vertebra points up, off the
// curve, and the runner says what to change.
TEST(ZelvarRig, BaseThatDoesNotPointAlongTheCurveIsWarnedOf) {
  const std::string scene =
      SceneFile("kink.json", Replace(kRig, R"([[0, 0, 0], [0, 3, 0], [0, 7, 0], [0, 10, 0]])",
                                     R"([[0, 0, 0], [3, 0, 0], [7, 0, 0], [10, 0, 0]])"));
  const RigRun run = RunRig("'" + scene + "' --quiet");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err,
            "zelvar-rig: warning: vertebra vertebra0, frame 1: its Y axis points 90.0 degrees "
            "away from the curve's start: the base's Y axis must point along the curve's start\n");
}

// A base that tilts from 0 to 90 degrees over 120 frames is off the curve's start from frame 61
// on: the runner, the JSON report and the page each tell it once, with its frames and its worst.
TEST(ZelvarRig, AWarningThatHoldsOverFramesIsGivenOnce) {
  std::string tilting =
      Replace(kRig, R"({"name": "base"})",
              R"({"name": "base", "rotation": {"keys": [[1, [0, 0, 0]], [120, [0, 0, -90]]],
                  "interpolation": "linear"}})");
  tilting = Replace(tilting, R"("objects")", R"("frames": {"first": 1, "last": 120}, "objects")");
  const fs::path folder = TemporaryFolder();
  const std::string json = (folder / "tilting_report.json").string();
  const std::string html = (folder / "tilting.html").string();
  const RigRun run = RunRig("'" + SceneFile("tilting.json", tilting) + "' --quiet --json '" + json +
                            "' --html '" + html + "'");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string told =
      "vertebra vertebra0, frames 61 to 120: its Y axis points up to 90.0 degrees away from the "
      "curve's start: the base's Y axis must point along the curve's start";
  EXPECT_EQ(run.err, "zelvar-rig: warning: " + told + "\n");
  EXPECT_EQ(nlohmann::json::parse(ReadText(json))["warnings"], nlohmann::json::array({told}));
  const std::string page = ReadText(html);
  const std::size_t at = page.find(told);
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(page.find("its Y axis points", page.find("its Y axis points") + 1), std::string::npos);
  EXPECT_NE(page.find(R"({"frame":61,"message":")" + told), std::string::npos);
}

// A curve object scaled unevenly turns the vertebrae off the curve, which is warned of; a scaling
// keyed from even to uneven is told once for the frames it is uneven in. An even one is no fault.
TEST(ZelvarRig, ACurveObjectScaledUnevenlyIsWarnedOf) {
  const std::string turnsOff =
      ", so the vertebrae turn off the curve: their axes follow its direction turned by the "
      "object's rotation alone (scale the curve object evenly, or move its points instead)\n";
  const struct {
    const char* name;
    const char* scaling;
    std::string warnings;
  } cases[] = {
      {"uneven", R"([2, 1, 0.5])",
       "zelvar-rig: warning: curve object spine, frames 1 to 4: its scaling is not uniform (its "
       "largest up to 4.0 times its smallest)" +
           turnsOff},
      {"keyed from even to uneven",
       R"({"keys": [[1, [1, 1, 1]], [2, [1, 1, 1]], [4, [1, 3, 1]]], "interpolation": "linear"})",
       "zelvar-rig: warning: curve object spine, frames 3 to 4: its scaling is not uniform (its "
       "largest up to 3.0 times its smallest)" +
           turnsOff},
      {"even", R"([2, 2, 2])", ""},
  };
  for (const auto& c : cases) {
    std::string scene = Replace(kRig, R"([0, 10, 0]]})",
                                std::string(R"([0, 10, 0]], "scaling": )") + c.scaling + "}");
    scene = Replace(scene, R"("objects")", R"("frames": {"first": 1, "last": 4}, "objects")");
    const RigRun run = RunRig("'" + SceneFile("scaled.json", scene) + "' --quiet");
    EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
    EXPECT_EQ(run.err, c.warnings) << c.name;
  }
}

// The picture and the JSON report are written where asked; a folder that does not exist is a
// clear failure.
TEST(ZelvarRig, WritesThePictureAndFailsClearlyWhereItCannot) {
  const fs::path svg = TemporaryFolder() / "tail.svg";
  const RigRun run =
      RunRig("examples/tail_by_index.json --quiet --svg-rows 3 --svg '" + svg.string() + "'");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  const std::string picture = ReadText(svg);
  EXPECT_EQ(picture.rfind("<svg ", 0), 0u);
  for (const char* row : {">frame 1<", ">frame 25<", ">frame 48<"}) {
    EXPECT_NE(picture.find(row), std::string::npos) << row;
  }
  const RigRun failed = RunRig("examples/tail_by_index.json --quiet --svg /nonexistent/tail.svg");
  EXPECT_EQ(failed.exitCode, 5);
  EXPECT_NE(failed.err.find("cannot write the picture to /nonexistent/tail.svg"),
            std::string::npos);
}

// The glTF asset and the viewer page fail as the JSON report does where they cannot be written,
// before the rig runs; a glTF name of another extension is a wrong command line.
TEST(ZelvarRig, ExportsFailClearlyWhereTheyCannotBeWritten) {
  const struct {
    const char* option;
    const char* path;
    int exitCode;
    const char* message;
  } cases[] = {
      {"--gltf", "/nonexistent/tail.glb", 5,
       "cannot write the glTF asset to /nonexistent/tail.glb"},
      {"--gltf", "/nonexistent/tail.gltf", 5,
       "cannot write the glTF asset to /nonexistent/tail.gltf"},
      {"--html", "/nonexistent/tail.html", 5,
       "cannot write the viewer page to /nonexistent/tail.html"},
      {"--gltf", "tail.obj", 1, "--gltf takes a file name ending in .glb or .gltf"},
  };
  for (const auto& c : cases) {
    const RigRun run =
        RunRig(std::string("examples/tail_by_index.json --quiet ") + c.option + " " + c.path);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.option << " " << c.path << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

// The export options reach the asset: the root maps a Z-up scene in centimetres, and frame F is
// at F / fps seconds.
TEST(ZelvarRig, ExportOptionsReachTheAsset) {
  const fs::path gltf = TemporaryFolder() / "straight.gltf";
  const RigRun run = RunRig("examples/straight_spine.json --quiet --gltf '" + gltf.string() +
                            "' --gltf-up z --metres-per-unit 0.01 --fps 30");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json asset = nlohmann::json::parse(ReadText(gltf));
  const nlohmann::json& root = asset["nodes"][0];
  EXPECT_EQ(root["rotation"], nlohmann::json({-std::sqrt(0.5), 0.0, 0.0, std::sqrt(0.5)}));
  EXPECT_EQ(root["scale"], nlohmann::json({0.01, 0.01, 0.01}));
  const int times = asset["animations"][0]["samplers"][0]["input"].get<int>();
  EXPECT_EQ(asset["accessors"][times]["min"][0].get<double>(),
            static_cast<double>(static_cast<float>(1 / 30.0)));
}

// The skin's options: a rest frame outside the run, a mesh without a skin and a tube of too few
// sides are wrong command lines (1); a mesh file that cannot be read is an input that cannot be
// read (2), named with what is wrong, before the rig runs and before any file is written.
TEST(ZelvarRig, SkinOptionsAreRefusedClearly) {
  const fs::path folder = TemporaryFolder();
  const std::string broken = (folder / "broken.obj").string();
  std::ofstream(broken) << "v 0 0 0\nv 1 0 0\nf 1 2 3\n";
  const std::string glb = (folder / "refused_skin.glb").string();
  const struct {
    std::string options;
    int exitCode;
    std::string message;
  } cases[] = {
      {"--gltf-skin --gltf-rest-frame 0", 1,
       "--gltf-rest-frame takes a frame of the run (1 to 48), got 0"},
      {"--gltf-skin --gltf-rest-frame 49", 1, "(1 to 48), got 49"},
      {"--gltf-skin --frames 3:7 --gltf-rest-frame 2", 1, "(3 to 7), got 2"},
      {"--gltf-rest-frame 2", 1, "--gltf-rest-frame requires --gltf-skin"},
      {"--gltf-mesh tube", 1, "--gltf-mesh requires --gltf-skin"},
      {"--gltf-skin --gltf-mesh tube --gltf-tube-sides 2", 1, "--gltf-tube-sides"},
      {"--gltf-skin --gltf-mesh tube --gltf-tube-radius -1", 1, "--gltf-tube-radius"},
      {"--gltf-skin --gltf-mesh /nonexistent/body.obj", 2,
       "--gltf-mesh: cannot read the mesh /nonexistent/body.obj: No such file or directory"},
      {"--gltf-skin --gltf-mesh '" + broken + "' --json '" + broken + "'", 1,
       "--json names the mesh file"},
      {"--gltf-skin --gltf-mesh '" + broken + "'", 2,
       "--gltf-mesh: the mesh " + broken + " has a face that refers to a vertex or a normal"},
  };
  for (const auto& c : cases) {
    const RigRun run =
        RunRig("examples/tail_by_index.json --quiet --gltf '" + glb + "' " + c.options);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.options << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.options << ": " << run.err;
    EXPECT_FALSE(fs::exists(glb)) << c.options;
  }
}

// A rigger's mesh reaches the asset as the skinned meshes of the tail's skin, and so does a tube
// of the sides and radius asked for.
TEST(ZelvarRig, SkinnedMeshesReachTheAsset) {
  const fs::path folder = TemporaryFolder();
  const std::string sleeve =
      std::string(ZELVAR_SOURCE_DIR) + "/tests/runner/fixtures/tail_sleeve.obj";
  const RigRun run =
      RunRig("examples/tail_by_index.json --quiet --gltf '" + (folder / "sleeve.gltf").string() +
             "' --gltf-skin --gltf-mesh '" + sleeve + "' --gltf-rest-frame 1");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json asset = nlohmann::json::parse(ReadText(folder / "sleeve.gltf"));
  ASSERT_EQ(asset["skins"].size(), 1u);
  EXPECT_EQ(asset["skins"][0]["joints"].size(), 11u);
  int skinned = 0;
  for (const nlohmann::json& node : asset["nodes"]) {
    skinned += node.contains("skin") ? 1 : 0;
  }
  EXPECT_EQ(skinned, 2);  // the sleeve and the fin
  const RigRun tube =
      RunRig("examples/tail_by_index.json --quiet --gltf '" + (folder / "tube.gltf").string() +
             "' --gltf-skin --gltf-mesh tube --gltf-tube-sides 5 "
             "--gltf-tube-radius 0.25 --gltf-no-gizmos");
  ASSERT_EQ(tube.exitCode, 0) << tube.err;
  const nlohmann::json tubeAsset = nlohmann::json::parse(ReadText(folder / "tube.gltf"));
  ASSERT_EQ(tubeAsset["meshes"].size(), 2u);  // the curve and the tube
  const nlohmann::json& primitive = tubeAsset["meshes"][1]["primitives"][0];
  const nlohmann::json& positions =
      tubeAsset["accessors"][primitive["attributes"]["POSITION"].get<int>()];
  // Rings of 5: one at each of 11 vertebrae and three between each two.
  EXPECT_EQ(positions["count"].get<int>(), 5 * (11 + 10 * 3));
  // The tail lies in the plane z = 0: across it a ring of five sides spans between 2 cos(36
  // degrees) and 2 times the radius asked for.
  const double across = positions["max"][2].get<double>() - positions["min"][2].get<double>();
  EXPECT_GE(across, 0.5 * std::cos(std::acos(-1.0) / 5) - 1e-6);
  EXPECT_LE(across, 0.5 + 1e-6);
}

// Frame rates are refused where they cannot give finite, increasing single-precision times, with
// the bounds printed readably; the bounds themselves give such times.
TEST(ZelvarRig, FrameRatesGiveIncreasingTimesOrAreRefused) {
  for (const char* fps : {"nan", "inf", "1e308", "1.1e30", "0", "-1", "9e-31"}) {
    const RigRun run = RunRig(std::string("examples/tail_by_index.json --quiet --gltf '") +
                              (TemporaryFolder() / "refused.glb").string() + "' --fps " + fps);
    EXPECT_EQ(run.exitCode, 1) << fps << ": " << run.err;
    EXPECT_EQ(run.err.rfind("zelvar-rig: error: --fps takes frames per second from 1e-30 to "
                            "1e+30, so that the animation's times increase, got ",
                            0),
              0u)
        << fps << ": " << run.err;
    EXPECT_LT(run.err.size(), 160u) << fps << ": " << run.err;
  }
  const RigRun metres =
      RunRig(std::string("examples/tail_by_index.json --quiet --gltf '") +
             (TemporaryFolder() / "refused.glb").string() + "' --metres-per-unit nan");
  EXPECT_EQ(metres.exitCode, 1) << metres.err;
  EXPECT_NE(metres.err.find("--metres-per-unit takes a positive finite number, got nan"),
            std::string::npos)
      << metres.err;
  for (const char* fps : {"1e30", "1e-30"}) {
    const fs::path gltf = TemporaryFolder() / "bounds.gltf";
    const RigRun run = RunRig(std::string("examples/tail_by_index.json --quiet --gltf '") +
                              gltf.string() + "' --fps " + fps);
    ASSERT_EQ(run.exitCode, 0) << fps << ": " << run.err;
    const nlohmann::json asset = nlohmann::json::parse(ReadText(gltf));
    const nlohmann::json& times =
        asset["accessors"][asset["animations"][0]["samplers"][0]["input"].get<int>()];
    // Times k / fps of frames k = 1 to 48: above the smallest normal float, and finite.
    const double first = times["min"][0].get<double>();
    const double last = times["max"][0].get<double>();
    EXPECT_GE(first, static_cast<double>(std::numeric_limits<float>::min())) << fps;
    EXPECT_LT(last, static_cast<double>(std::numeric_limits<float>::max())) << fps;
    EXPECT_NEAR(last / first, 48.0, 1e-5) << fps;
  }
}

// The straight spine with a manual twist of 90 degrees: the chart's twist about the curve rises
// from 0 to 31/32 of the twist at the last vertebra, measured from the vertebrae the run wrote.
TEST(ZelvarRig, ChartsTheTwistAlongTheSpineAndOverTheFrames) {
  const fs::path folder = TemporaryFolder();
  const RigRun run =
      RunRig("examples/straight_spine.json --quiet --json '" + (folder / "straight.json").string() +
             "' --plot '" + (folder / "straight.svg").string() + "'");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json report = nlohmann::json::parse(ReadText(folder / "straight.json"));
  std::vector<runner::VertebraPose> vertebrae;
  std::vector<std::size_t> chain;
  for (const auto& vertebra : report["frames"][0]["vertebrae"]) {
    runner::VertebraPose pose;
    pose.rotation = vertebra["quaternion"].get<runner::Quaternion>();
    chain.push_back(vertebrae.size());
    vertebrae.push_back(pose);
  }
  ASSERT_EQ(vertebrae.size(), 8u);
  EXPECT_NEAR(runner::TwistAlongChain(vertebrae, chain).back(), 90.0 * 31 / 32, 1e-9);
  const std::string chart = ReadText(folder / "straight.svg");
  EXPECT_NE(chart.find(">Twist about the curve<"), std::string::npos);
  EXPECT_EQ(chart.find("Over the frames"), std::string::npos);  // one frame only

  const RigRun tail = RunRig("examples/tail_by_index.json --quiet --plot-vertebra tail3 --plot '" +
                             (folder / "tail.svg").string() + "'");
  ASSERT_EQ(tail.exitCode, 0) << tail.err;
  EXPECT_NE(ReadText(folder / "tail.svg").find(">Over the frames, vertebra tail3<"),
            std::string::npos);
  const RigRun unknown =
      RunRig("examples/tail_by_index.json --quiet --plot-vertebra tial3 --plot '" +
             (folder / "tail.svg").string() + "'");
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_NE(unknown.err.find("--plot-vertebra: the rig has no written vertebra \"tial3\" (its "
                             "vertebrae: tail0, tail1, "),
            std::string::npos)
      << unknown.err;
}

}  // namespace

// --jobs 2, 3 and 8 write what --jobs 1 writes, byte for byte: the table, the warnings, the exit
// code and every output file, for every example and guide scene over a range of frames whose
// chunks of 8 frames split flips, held warnings and Euler angles passing 180 degrees, and for the
// fixture built to cross those boundaries (with a keyed value refused before a boundary).
TEST(ZelvarRig, EveryOutputIsTheSameForAnyNumberOfJobs) {
  std::vector<std::string> scenes;
  for (const char* folder : {"examples", "examples/guide"}) {
    for (const auto& entry : fs::directory_iterator(fs::path(ZELVAR_SOURCE_DIR) / folder)) {
      if (entry.path().extension() == ".json") {
        scenes.push_back("'" + entry.path().string() + "' --frames -6:40");
      }
    }
  }
  std::sort(scenes.begin(), scenes.end());
  const std::string fixtures = RUNNER_FIXTURES_DIR;
  scenes.push_back("'" + fixtures + "/chunk_boundaries.json'");
  scenes.push_back("'" + fixtures + "/chunk_boundaries.json' --warnings-as-errors");
  scenes.push_back("'" + fixtures + "/flipping_target.json' --frames -6:9");
  const fs::path folder = TemporaryFolder() / "jobs";
  const std::vector<std::string> files = {"report.json", "rows.csv",    "rig.svg", "chart.svg",
                                          "rig.glb",     "viewer.html", "rig.gltf"};
  for (const auto& [library, path] : Plugins()) {
    for (const std::string& scene : scenes) {
      std::map<std::string, std::string> first;  // what --jobs 1 wrote, by output
      for (int jobs : {1, 2, 3, 8}) {
        const std::string what = library + " " + scene + " --jobs " + std::to_string(jobs);
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string out = "'" + folder.string() + "/";
        const std::string common =
            scene + " --plugin '" + path + "' --jobs " + std::to_string(jobs);
        const RigRun run =
            RunRig(common + " --json " + out + "report.json' --csv " + out + "rows.csv' --svg " +
                   out + "rig.svg' --plot " + out + "chart.svg' --gltf " + out +
                   "rig.glb' --html " + out + "viewer.html'");
        const RigRun text = RunRig(common + " --quiet --gltf " + out + "rig.gltf'");
        std::map<std::string, std::string> wrote = {
            {"table", run.out},
            {"errors", run.err},
            {"exit code", std::to_string(run.exitCode) + " " + std::to_string(text.exitCode)}};
        for (const std::string& file : files) {
          wrote[file] = fs::exists(folder / file) ? ReadText(folder / file) : "(not written)";
        }
        if (jobs == 1) {
          // A run that fails on its warnings puts no output in place.
          EXPECT_EQ(wrote["report.json"] != "(not written)", run.exitCode == 0) << what << "\n"
                                                                                << run.err;
          first = wrote;
          continue;
        }
        for (const auto& [output, content] : first) {
          EXPECT_TRUE(wrote[output] == content) << what << ": " << output << " differs";
        }
      }
    }
  }
}
