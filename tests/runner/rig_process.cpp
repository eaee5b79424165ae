#include "tests/runner/rig_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace rigtest {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

fs::path TemporaryFolder() {
  const fs::path folder =
      fs::temp_directory_path() / ("zelvar_rig_test_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  return folder;
}

RigRun RunRig(const std::string& arguments, const std::string& standardOutput) {
  return RunProgram(ZELVAR_RIG, arguments, standardOutput);
}

RigRun RunProgram(const std::string& program, const std::string& arguments,
                  const std::string& standardOutput) {
  const fs::path folder = TemporaryFolder();
  fs::remove(folder / "out");
  const std::string command =
      "cd '" ZELVAR_SOURCE_DIR "' && '" + program + "' " + arguments + " > '" +
      (standardOutput.empty() ? (folder / "out").string() : standardOutput) + "' 2> '" +
      (folder / "err").string() + "'";
  const int status = std::system(command.c_str());
  RigRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadText(folder / "out");
  run.err = ReadText(folder / "err");
  return run;
}

std::string FirstPluginPath() {
  const std::string list = ZELVAR_RIG_PLUGINS;
  const std::size_t equals = list.find('=');
  return list.substr(equals + 1, list.find(',') - equals - 1);
}

std::string SceneFile(const std::string& name, const std::string& text) {
  const fs::path path = TemporaryFolder() / name;
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

const char* const kRig = R"({
  "objects": [{"name": "rig"}, {"name": "base"}, {"name": "target"}],
  "curves": [{"name": "spine", "points": [[0, 0, 0], [0, 3, 0], [0, 7, 0], [0, 10, 0]]}],
  "properties": [{"owner": "rig", "name": "SpineProperties", "parameters": {
    "Scale": false, "Y_Weight": 1.0, "XZ_Weight": 1.0, "ScaleY": {"fcurve": [[0, 1]]},
    "ScaleXZ": {"fcurve": [[0, 1]]}, "AutomaticTwist": false, "ManualTwist": 0.0,
    "IDControled": false, "DoScaleAlongCurve": false, "VertebraScale": 1.0,
    "VertebraCount": 2, "ScaleAlongCurve": {"fcurve": [[0, 1]]}}}],
  "blobs": [{"owner": "rig", "name": "SplineBlob"}],
  "commands": [{"command": "ApplyZelvarSpline",
                "arguments": ["rig.SplineBlob", "spine.crvlist", "spine.kine.global",
                              "base.kine.global", "target.kine.global", "rig.SpineProperties"]}],
  "vertebrae": {"count": 2, "curve": "spine", "blob": "rig.SplineBlob",
                "properties": "rig.SpineProperties", "placement": "percentage"}
})";

}  // namespace rigtest
