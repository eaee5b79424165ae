#pragma once
// The built zelvar-rig run as a process from the repository root, with scene files written to a
// folder of the test's own, and a small rig that runs for the tests to break one thing in.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace rigtest {

struct RigRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string ReadText(const std::filesystem::path& path);

// A folder of this test process's own under the system's temporary folder.
std::filesystem::path TemporaryFolder();

// Runs zelvar-rig with `arguments` (already quoted for the shell) from the repository root, so
// that the examples are named as the README names them. Its standard output goes to
// `standardOutput` when one is given (such as /dev/full), and `out` is then empty.
RigRun RunRig(const std::string& arguments, const std::string& standardOutput = "");

// Runs `program` (a path) with `arguments` as RunRig runs zelvar-rig.
RigRun RunProgram(const std::string& program, const std::string& arguments,
                  const std::string& standardOutput = "");

// zelvar-rig started with `arguments`, its standard output on a pipe that the test holds without
// reading it, its error stream in a file. With the table or an output on standard output, the run
// cannot end before the pipe is read or closed, however fast the machine: the test catches it
// part way for certain. It starts with the default action for every signal, none blocked, and
// `environment` ("NAME=value") added to this process's. A run still going when this ends is
// killed and reaped.
class HeldRun {
 public:
  explicit HeldRun(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment = {});
  ~HeldRun();
  HeldRun(const HeldRun&) = delete;
  HeldRun& operator=(const HeldRun&) = delete;

  pid_t Pid() const { return pid_; }
  // Waits until something has reached the pipe (the outputs are then open and the run is under
  // way); false when the run ended first or nothing came within a minute.
  bool WaitUntilWriting();
  // Closes the test's end of the pipe, as `head` does once it has read enough.
  void CloseReader();
  // Waits for the run to end; its wait status.
  int Wait();
  // What the run printed on its error stream so far.
  std::string Err() const;

 private:
  pid_t pid_ = -1;
  int reader_ = -1;
  std::filesystem::path err_;
};

// The first plug-in library of this build (ZELVAR_RIG_PLUGINS is "ZelvarSpline=<path>,...").
std::string FirstPluginPath();

// Writes `text` as a scene file in the temporary folder and returns its path.
std::string SceneFile(const std::string& name, const std::string& text);

// `text` with the first `from` replaced by `to`; a `from` that is not there fails the test.
std::string Replace(std::string text, const std::string& from, const std::string& to);

// A small rig that runs: a straight spine, its spline command and two vertebrae placed by
// percentage.
extern const char* const kRig;

}  // namespace rigtest
