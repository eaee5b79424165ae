#include "tests/runner/rig_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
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

HeldRun::HeldRun(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment) {
  static int started = 0;
  err_ = TemporaryFolder() / ("held_err_" + std::to_string(++started));
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe: " << std::strerror(errno);
    return;
  }
  reader_ = ends[0];
  std::vector<char*> argv{const_cast<char*>(ZELVAR_RIG)};
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    envp.push_back(*variable);
  }
  for (const std::string& variable : environment) {
    envp.push_back(const_cast<char*>(variable.c_str()));
  }
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t every;
  sigset_t none;
  sigfillset(&every);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &every);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const int failed =
      ::posix_spawn(&pid_, ZELVAR_RIG, &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(ends[1]);
  if (failed != 0) {
    pid_ = -1;
    ADD_FAILURE() << "cannot start " << ZELVAR_RIG << ": " << std::strerror(failed);
  }
}

HeldRun::~HeldRun() {
  CloseReader();
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    Wait();
  }
}

bool HeldRun::WaitUntilWriting() {
  pollfd waiting{reader_, POLLIN, 0};
  // A minute bounds a run that hangs; a run that works gets there at once.
  return reader_ >= 0 && ::poll(&waiting, 1, 60000) == 1 && (waiting.revents & POLLIN) != 0;
}

void HeldRun::CloseReader() {
  if (reader_ >= 0) {
    ::close(reader_);
    reader_ = -1;
  }
}

int HeldRun::Wait() {
  int status = -1;
  if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
    pid_ = -1;
  }
  return status;
}

std::string HeldRun::Err() const {
  return ReadText(err_);
}

std::string FirstPluginPath() {
  const std::string list = ZELVAR_RIG_PLUGINS;
  const std::size_t equals = list.find('=');
  // For "a=/x/p.so,b=/y/q.so" the result is "/x/p.so"; without a comma, substr runs to the end.
  return list.substr(equals + 1, list.find(',') - equals - 1);
}

std::string SceneFile(const std::string& name, const std::string& text) {
  const fs::path path = TemporaryFolder() / name;
  // The temporary stream closes at the semicolon, so the text is on file before a run reads it.
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  // Not ASSERT, which cannot be used in a function that returns a value.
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
