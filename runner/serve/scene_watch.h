#pragma once
// Tells when a scene file's content has changed, by polling. Each look takes the file's status
// (device, inode, size, modification and status-change times), which follows the path: an editor
// that writes a new file and renames it over the old one gives a new inode. The bytes are read
// and compared only when the status changed, or while the file's last modification is recent
// enough that a second write within the same clock tick could leave the status unchanged. Only a
// regular file is read.
#include <cstdint>
#include <optional>
#include <string>

namespace runner {

// A file's status, as far as a change of content shows in it; `exists` false when it cannot be
// looked at.
struct FileStatus {
  bool exists = false;
  bool regular = false;  // a regular file, not a pipe, device or folder
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;  // since the epoch
  std::int64_t changedNs = 0;

  bool operator==(const FileStatus& other) const;
};

FileStatus StatusOf(const std::string& path);

// A modification this close to the moment the file was looked at may be followed by another
// that leaves its times unchanged (file systems whose times tick coarsely); the file is then read
// again at the next look.
inline constexpr std::int64_t kRecentModificationNs = 2'000'000'000;

class SceneWatch {
 public:
  // Takes the first look at `path`: what Changed compares with.
  explicit SceneWatch(std::string path);
  // Looks again: true when the file's bytes differ from the last look (a file that appeared,
  // vanished or cannot be read counts as changed once).
  bool Changed();

 private:
  // The file's bytes, or none when it cannot be read or is no regular file (a pipe put in its
  // place is never opened for good, whose reading could wait for ever); a file past the scene
  // reader's bound is read no further (the reader reports it).
  std::optional<std::string> Read() const;
  void Remember(const FileStatus& status);

  std::string path_;
  FileStatus status_;
  std::optional<std::string> content_;
  bool recent_ = false;  // the last look came soon after the file's modification
};

}  // namespace runner
