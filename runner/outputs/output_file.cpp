#include "runner/outputs/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <streambuf>

namespace runner {
namespace {

namespace fs = std::filesystem;

// A stream buffer over a file descriptor that keeps the first error of a write. Large writes go
// to the file as they are, without passing through the buffer, so that the JSON writer's frames
// are not copied once more on their way.
class DescriptorBuffer : public std::streambuf {
 public:
  DescriptorBuffer() : data_(kSize) { setp(data_.data(), data_.data() + data_.size()); }
  void Attach(int descriptor) { descriptor_ = descriptor; }
  int Error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) {
      return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    if (count <= epptr() - pptr()) {
      std::memcpy(pptr(), text, static_cast<std::size_t>(count));
      pbump(static_cast<int>(count));
      return count;
    }
    if (!Drain()) {
      return 0;
    }
    if (count < static_cast<std::streamsize>(kSize)) {
      std::memcpy(pptr(), text, static_cast<std::size_t>(count));
      pbump(static_cast<int>(count));
      return count;
    }
    return WriteAll(text, static_cast<std::size_t>(count)) ? count : 0;
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  static constexpr std::size_t kSize = 1 << 16;
  // A large text goes to the file in writes of at most this many bytes: from 2 MiB a write has
  // ext4's page cache take huge pages, which made writing a file several times slower (measured).
  static constexpr std::size_t kMostPerWrite = std::size_t{1} << 20;

  bool Drain() {
    const bool written = WriteAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(data_.data(), data_.data() + data_.size());
    return written;
  }
  bool WriteAll(const char* text, std::size_t count) {
    while (error_ == 0 && count > 0) {
      const ssize_t written = ::write(descriptor_, text, std::min(count, kMostPerWrite));
      if (written < 0) {
        if (errno != EINTR) {
          error_ = errno;
        }
        continue;
      }
      text += written;
      count -= static_cast<std::size_t>(written);
    }
    return error_ == 0;
  }

  std::vector<char> data_;
  int descriptor_ = -1;
  // Written by the thread writing, read by any (OutputFile::Failed while texts are written).
  std::atomic<int> error_{0};
};

// The temporary files that exist now, for a signal handler to remove: a slot holds a name or
// null. A process has few outputs at a time; past the slots' number a file is not kept here.
std::array<std::atomic<const char*>, 64> liveTemporaries{};

int KeepTemporary(const char* name) {
  for (std::size_t slot = 0; slot < liveTemporaries.size(); ++slot) {
    const char* empty = nullptr;
    if (liveTemporaries[slot].compare_exchange_strong(empty, name)) {
      return static_cast<int>(slot);
    }
  }
  return -1;
}

void ForgetTemporary(int slot) {
  if (slot >= 0) {
    liveTemporaries[static_cast<std::size_t>(slot)].store(nullptr);
  }
}

// The signals whose default action ends the process and which a program can catch, less SIGPIPE
// (zelvar-rig ignores it, to report a closed pipe as a failed write): each removes the temporary
// files first.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGPOLL, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};

// Blocks the ending signals while it lives and puts the mask back as it was (a server blocks
// some), so that a signal cannot come between making a temporary file and keeping its name.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : kEndingSignals) {
      sigaddset(&ending, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &ending, &previous_);
  }
  ~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Removes the temporary files, then ends the process as the signal would have.
extern "C" void RemoveTemporariesAndStop(int signal) {
  for (std::atomic<const char*>& slot : liveTemporaries) {
    if (const char* name = slot.load()) {
      ::unlink(name);
    }
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

std::string CannotWrite(const std::string& what, const std::string& path, int reason) {
  std::string message = "cannot write the " + what + " to " +
                        (path == kStandardOutput ? std::string("standard output") : path);
  if (reason != 0) {
    message += std::string(": ") + std::strerror(reason);
  }
  return message;
}

// A name for a temporary file beside `target`, hidden, and kept within the length a file name
// may have.
fs::path TemporaryName(const fs::path& target, unsigned random) {
  constexpr std::size_t kKeptLength = 200;
  std::string name = target.filename().string().substr(0, kKeptLength);
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".%08x.tmp", random);
  return target.parent_path() / ("." + name + suffix);
}

// A file with no name in `folder` (Linux's O_TMPFILE), that a run killed in any way leaves
// nothing of; -1 where the file system cannot make one, or where it could not be linked into
// place later (no /proc to name it by).
int OpenUnnamedFile(const fs::path& folder) {
  const int descriptor =
      ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    return -1;
  }
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  char named[16];
  if (::readlink(link, named, sizeof named) < 0) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

// Gives the unnamed file `descriptor` the name `path`, which must not exist: through /proc, or by
// the descriptor itself where the process may (AT_EMPTY_PATH). False, errno set, when neither can.
bool LinkUnnamedFile(int descriptor, const fs::path& path) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  if (::linkat(AT_FDCWD, link, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return true;
  }
  const int reason = errno;
  if (reason != EEXIST && ::linkat(descriptor, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) {
    return true;
  }
  errno = reason;
  return false;
}

}  // namespace

struct OutputFile::State {
  std::string what;
  std::string path;      // as given, for messages
  fs::path target;       // the file that Commit replaces
  fs::path temporary;    // the hidden temporary file; empty when unnamed or written directly
  bool unnamed = false;  // an unnamed file in the target's folder, linked into place by Commit
  int slot = -1;         // where the temporary file is kept for a signal handler
  int descriptor = -1;
  bool finished = false;
  DescriptorBuffer buffer;
  std::ostream stream{&buffer};
};

OutputFile::OutputFile(std::unique_ptr<State> state) : state_(std::move(state)) {}

OutputFile::~OutputFile() {
  if (state_->descriptor >= 0) {
    ::close(state_->descriptor);
  }
  if (!state_->temporary.empty()) {
    ForgetTemporary(state_->slot);
    ::unlink(state_->temporary.c_str());
  }
}

std::unique_ptr<OutputFile> OutputFile::Open(const std::string& path, const std::string& what,
                                             std::string& error, Staging staging) {
  auto state = std::make_unique<State>();
  state->what = what;
  state->path = path;
  if (path == kStandardOutput) {
    // Written past std::cout, so that a failed write keeps its reason; what was printed through
    // std::cout before goes first.
    std::cout.flush();
    std::fflush(stdout);
    state->buffer.Attach(STDOUT_FILENO);
    return std::unique_ptr<OutputFile>(new OutputFile(std::move(state)));
  }
  if (path.find('\0') != std::string::npos) {
    // The system would take the path to end there and write another file.
    error = "cannot write the " + what + ": its path holds a NUL character";
    return nullptr;
  }
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) {
    error = CannotWrite(what, path, errno);
    return nullptr;
  }
  if (exists && S_ISDIR(existing.st_mode)) {
    error = CannotWrite(what, path, EISDIR);
    return nullptr;
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    // A device or a pipe cannot be replaced; it is written as a plain write would.
    state->descriptor = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (state->descriptor < 0) {
      error = CannotWrite(what, path, errno);
      return nullptr;
    }
    state->buffer.Attach(state->descriptor);
    return std::unique_ptr<OutputFile>(new OutputFile(std::move(state)));
  }
  if (exists && ::access(path.c_str(), W_OK) != 0) {
    error = CannotWrite(what, path, errno);
    return nullptr;
  }
  // A link is followed to the file it names, so that the link stays.
  std::error_code failed;
  state->target = path;
  if (fs::is_symlink(state->target, failed)) {
    const fs::path named =
        exists ? fs::canonical(state->target, failed) : fs::read_symlink(state->target, failed);
    if (!failed) {
      state->target = named.is_absolute() ? named : state->target.parent_path() / named;
    }
  }
  // Where the file system allows it, the file has no name until Commit: a run killed even by
  // SIGKILL leaves nothing. Elsewhere it is a hidden temporary file beside the target.
  if (staging == Staging::kUnnamedWherePossible) {
    state->descriptor = OpenUnnamedFile(state->target.parent_path());
  }
  state->unnamed = state->descriptor >= 0;
  if (!state->unnamed) {
    std::random_device random;
    // The ending signals wait while the file is made and kept for their handler, so that a signal
    // in between cannot leave it behind.
    const EndingSignalsHeld held;
    for (int attempt = 0; attempt < 100 && state->descriptor < 0; ++attempt) {
      state->temporary = TemporaryName(state->target, random());
      // Created exclusively: never a file (or a link) that someone else put there.
      state->descriptor =
          ::open(state->temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (state->descriptor < 0 && errno != EEXIST) {
        break;
      }
    }
    if (state->descriptor < 0) {
      error = CannotWrite(what, path, errno);
      state->temporary.clear();
      return nullptr;
    }
    state->slot = KeepTemporary(state->temporary.c_str());
  }
  if (exists) {
    // As a plain write into the existing file would leave it: its owner, where the system lets
    // us, and its permissions (without set-user-ID and the like, which a write clears).
    if (::fchown(state->descriptor, existing.st_uid, existing.st_gid) != 0) {
      // Only the superuser may give a file away; the file is then ours, as a new one would be.
    }
    ::fchmod(state->descriptor, existing.st_mode & 0777);
  }
  state->buffer.Attach(state->descriptor);
  return std::unique_ptr<OutputFile>(new OutputFile(std::move(state)));
}

std::ostream& OutputFile::Stream() {
  return state_->stream;
}

bool OutputFile::Failed() const {
  return state_->buffer.Error() != 0;
}

bool OutputFile::Finish(std::string& error) {
  State& state = *state_;
  state.finished = true;
  state.stream.flush();
  int reason = state.buffer.Error();
  // The data is left to the system to store: a run's outputs can be made again, so no fsync. An
  // unnamed file stays open until Commit, which names it through its descriptor.
  if (!state.unnamed && state.descriptor >= 0) {
    if (::close(state.descriptor) != 0 && reason == 0) {
      reason = errno;
    }
    state.descriptor = -1;
  }
  if (reason != 0 || !state.stream) {
    error = CannotWrite(state.what, state.path, reason);
    return false;
  }
  return true;
}

bool OutputFile::LinkIntoPlace(std::string& error) {
  State& state = *state_;
  // A new file is linked at its path at once; one that exists is replaced by a rename from a
  // hidden name, kept for the signal handlers while it lasts.
  if (LinkUnnamedFile(state.descriptor, state.target)) {
    return true;
  }
  if (errno != EEXIST) {
    error = CannotWrite(state.what, state.path, errno);
    return false;
  }
  std::random_device random;
  const EndingSignalsHeld held;
  for (int attempt = 0; attempt < 100; ++attempt) {
    state.temporary = TemporaryName(state.target, random());
    if (LinkUnnamedFile(state.descriptor, state.temporary)) {
      state.slot = KeepTemporary(state.temporary.c_str());
      return true;
    }
    if (errno != EEXIST) {
      break;
    }
  }
  error = CannotWrite(state.what, state.path, errno);
  state.temporary.clear();
  return false;
}

bool OutputFile::Commit(std::string& error) {
  State& state = *state_;
  if (!state.finished && !Finish(error)) {
    return false;
  }
  if (state.unnamed) {
    const bool linked = LinkIntoPlace(error);
    ::close(state.descriptor);
    state.descriptor = -1;
    state.unnamed = false;
    if (!linked) {
      return false;
    }
  }
  if (state.temporary.empty()) {
    return true;
  }
  if (::rename(state.temporary.c_str(), state.target.c_str()) != 0) {
    error = CannotWrite(state.what, state.path, errno);
    return false;
  }
  ForgetTemporary(state.slot);
  state.temporary.clear();
  return true;
}

void RemoveTemporaryFilesOnSignals() {
  for (int signal : kEndingSignals) {
    std::signal(signal, RemoveTemporariesAndStop);
  }
}

bool FinishAndCommit(const std::vector<OutputFile*>& files, std::string& error) {
  for (OutputFile* file : files) {
    if (file != nullptr && !file->Finish(error)) {
      return false;
    }
  }
  for (OutputFile* file : files) {
    if (file != nullptr && !file->Commit(error)) {
      return false;
    }
  }
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code failed;
  if (fs::exists(a, failed) && fs::exists(b, failed)) {
    const bool same = fs::equivalent(a, b, failed);
    if (!failed) {
      return same;
    }
  }
  // Made absolute first: of a relative path none of whose folders exists, weakly_canonical would
  // give the path unchanged.
  auto normalized = [](const std::string& path) {
    std::error_code unresolved;
    const fs::path absolute = fs::absolute(path, unresolved).lexically_normal();
    const fs::path resolved = fs::weakly_canonical(absolute, unresolved);
    return unresolved ? absolute : resolved;
  };
  return normalized(a) == normalized(b);
}

std::string OutputPathClash(const std::vector<NamedPath>& outputs,
                            const std::vector<NamedPath>& inputs) {
  const NamedPath* standardOutput = nullptr;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const NamedPath& output = outputs[i];
    if (output.path.empty()) {
      continue;
    }
    if (output.path == kStandardOutput) {
      if (standardOutput != nullptr) {
        return "only one output can be standard output (-): " + standardOutput->name + " and " +
               output.name + " both are";
      }
      standardOutput = &output;
      continue;
    }
    for (const NamedPath& input : inputs) {
      if (!input.path.empty() && SameFile(output.path, input.path)) {
        return output.name + " names " + input.name + " (" + output.path +
               "): an output cannot replace an input";
      }
    }
    // Outputs may share a device such as /dev/null: writing there replaces nothing.
    struct stat file {};
    if (::stat(output.path.c_str(), &file) == 0 && S_ISCHR(file.st_mode)) {
      continue;
    }
    for (std::size_t j = 0; j < i; ++j) {
      const NamedPath& other = outputs[j];
      if (!other.path.empty() && other.path != kStandardOutput &&
          SameFile(output.path, other.path)) {
        return other.name + " and " + output.name + " name the same file (" + output.path + ")";
      }
    }
  }
  return "";
}

}  // namespace runner
