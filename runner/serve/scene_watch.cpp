#include "runner/serve/scene_watch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <utility>
#include <vector>

#include "runner/scene/scene_reader.h"

namespace runner {
namespace {

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

}  // namespace

bool FileStatus::operator==(const FileStatus& other) const {
  return exists == other.exists && regular == other.regular && device == other.device &&
         inode == other.inode && size == other.size && modifiedNs == other.modifiedNs &&
         changedNs == other.changedNs;
}

FileStatus StatusOf(const std::string& path) {
  struct stat info {};
  FileStatus status;
  if (stat(path.c_str(), &info) != 0) {
    return status;
  }
  status.exists = true;
  status.regular = S_ISREG(info.st_mode);
  status.device = static_cast<std::uint64_t>(info.st_dev);
  status.inode = static_cast<std::uint64_t>(info.st_ino);
  status.size = static_cast<std::int64_t>(info.st_size);
  status.modifiedNs = Nanoseconds(info.st_mtim);
  status.changedNs = Nanoseconds(info.st_ctim);
  return status;
}

SceneWatch::SceneWatch(std::string path) : path_(std::move(path)) {
  const FileStatus status = StatusOf(path_);
  content_ = Read();
  Remember(status);
}

bool SceneWatch::Changed() {
  const FileStatus status = StatusOf(path_);
  if (status == status_ && !recent_) {
    return false;
  }
  // The status is taken before the bytes, so that a write between the two shows at the next look.
  std::optional<std::string> content = Read();
  Remember(status);
  if (content == content_) {
    return false;
  }
  content_ = std::move(content);
  return true;
}

std::optional<std::string> SceneWatch::Read() const {
  // Opened without waiting (a pipe with no writer would hold the open), then kept only if it is a
  // regular file: the path may have been replaced since its status was taken.
  const int file = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) {
    return std::nullopt;
  }
  struct stat info {};
  std::optional<std::string> text;
  if (::fstat(file, &info) == 0 && S_ISREG(info.st_mode)) {
    text.emplace();
    std::vector<char> piece(1 << 16);
    while (text->size() <= kMaxSceneFileBytes) {
      const ssize_t got = ::read(file, piece.data(), piece.size());
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got < 0) {
        text.reset();
        break;
      }
      if (got == 0) {
        break;
      }
      text->append(piece.data(), static_cast<std::size_t>(got));
    }
  }
  ::close(file);
  return text;
}

void SceneWatch::Remember(const FileStatus& status) {
  status_ = status;
  recent_ = status.exists && NowNs() - status.modifiedNs < kRecentModificationNs;
}

}  // namespace runner
