#include "runner/serve/scene_watch.h"

#include <sys/stat.h>

#include <ctime>
#include <fstream>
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
  return exists == other.exists && device == other.device && inode == other.inode &&
         size == other.size && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

FileStatus StatusOf(const std::string& path) {
  struct stat info {};
  FileStatus status;
  if (stat(path.c_str(), &info) != 0) {
    return status;
  }
  status.exists = true;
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
  std::ifstream file(path_, std::ios::binary);
  if (!file) {
    return std::nullopt;
  }
  std::string text;
  std::vector<char> piece(1 << 16);
  while (
      text.size() <= kMaxSceneFileBytes &&
      (file.read(piece.data(), static_cast<std::streamsize>(piece.size())) || file.gcount() > 0)) {
    text.append(piece.data(), static_cast<std::size_t>(file.gcount()));
  }
  if (file.bad()) {
    return std::nullopt;
  }
  return text;
}

void SceneWatch::Remember(const FileStatus& status) {
  status_ = status;
  recent_ = status.exists && NowNs() - status.modifiedNs < kRecentModificationNs;
}

}  // namespace runner
