#pragma once
// Where a run's outputs are written, so that none is lost to a run that fails: each file is
// written as an unnamed file in its folder (O_TMPFILE, where the file system allows it) or else to
// a hidden temporary file beside it, and put in place only once the whole run has succeeded. A
// run that fails leaves an earlier file as it was and no new file behind; a killed run leaves no
// unnamed file, and its hidden temporary files only for a signal that cannot be caught.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace runner {

// The path that names standard output.
inline constexpr const char* kStandardOutput = "-";

// How an output that replaces a file is kept until Commit: an unnamed file where the file system
// allows it (kUnnamedWherePossible), or a hidden temporary file beside the target, which a
// SIGKILL leaves behind (kHiddenTemporary: what other file systems get; tests ask for it).
enum class Staging { kUnnamedWherePossible, kHiddenTemporary };

// One output of a run. Open creates its unnamed or temporary file at once (exclusively, in the
// target's folder), so that a path that cannot be written fails before the run; the destructor
// removes it unless Commit put it in place.
//
// A path that names an existing device, pipe or socket (/dev/null, a FIFO) is written directly:
// it cannot be replaced. kStandardOutput writes to standard output, which no run can take back.
class OutputFile {
 public:
  // The output at `path`; null, with `error` set, when it cannot be written there. `what` names
  // the output in messages ("JSON report"). A symbolic link is followed, as a plain write does,
  // and the file it names is replaced. An existing file's permissions are kept; a new file gets
  // those a plain write gives it (0666 less the umask).
  static std::unique_ptr<OutputFile> Open(const std::string& path, const std::string& what,
                                          std::string& error,
                                          Staging staging = Staging::kUnnamedWherePossible);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::ostream& Stream();
  // Whether a write has failed already (a closed pipe, a full disc): the run may stop there.
  bool Failed() const;
  // Flushes and closes what was written; false, with `error` naming the output and the system's
  // reason, when any write failed. Nothing is in place yet.
  bool Finish(std::string& error);
  // Renames the file into place (finishing it first, when Finish was not called); false, with
  // `error` set, when that fails.
  bool Commit(std::string& error);

  struct State;

 private:
  explicit OutputFile(std::unique_ptr<State> state);
  // Names the finished unnamed file at the target, or at a hidden name beside it for Commit's
  // rename when the target exists. False, with `error` set, when it cannot be linked.
  bool LinkIntoPlace(std::string& error);
  std::unique_ptr<State> state_;
};

// Finishes each of `files` (null entries are skipped), then, only when every one was written,
// commits each in turn. False, with `error` set, at the first that fails.
bool FinishAndCommit(const std::vector<OutputFile*>& files, std::string& error);

// Makes every signal that would end the process and can be caught (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGUSR1, ...; not SIGPIPE) remove the temporary files of the outputs not yet in place
// before it ends the process as it would have, so that a run stopped part way leaves no file
// behind. For a program's main, which owns the process's signals.
void RemoveTemporaryFilesOnSignals();

// A path the command line names, and which option (or what input) named it.
struct NamedPath {
  std::string name;  // "--json", "the scene file"
  std::string path;
};

// Whether two paths name one file: by the file system's identity when both exist (so that
// "./a.json" and "a.json", or a link and its target, are one), else by their normalized absolute
// paths.
bool SameFile(const std::string& a, const std::string& b);

// Why `outputs` cannot be written as asked, before anything is: more than one of them is
// standard output, or one names one of `inputs` or another output (a device such as /dev/null
// may take several). Empty when they can. Outputs with an empty path are not asked for and are
// skipped.
std::string OutputPathClash(const std::vector<NamedPath>& outputs,
                            const std::vector<NamedPath>& inputs);

}  // namespace runner
