#include "runner/serve/scene_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class SceneWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("zelvar-watch-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    path_ = (folder_ / "scene.json").string();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  void Write(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
  }

  std::filesystem::path folder_;
  std::string path_;
};

// Rewritten in place, at once and with the same size: the file system's times may not tick
// between the writes, and the bytes still tell.
TEST_F(SceneWatchTest, SeesEveryRewriteOfTheSameSize) {
  Write(path_, "{\"frames\": 0}");
  runner::SceneWatch watch(path_);
  EXPECT_FALSE(watch.Changed());
  for (int i = 1; i <= 9; ++i) {
    Write(path_, "{\"frames\": " + std::to_string(i) + "}");
    EXPECT_TRUE(watch.Changed()) << "rewrite " << i;
    EXPECT_FALSE(watch.Changed()) << "after rewrite " << i;
  }
}

// Written with the same bytes, or only its times changed: nothing to run again.
TEST_F(SceneWatchTest, SameBytesAreNoChange) {
  Write(path_, "{}");
  runner::SceneWatch watch(path_);
  Write(path_, "{}");
  EXPECT_FALSE(watch.Changed());
  ASSERT_EQ(::utimensat(AT_FDCWD, path_.c_str(), nullptr, 0), 0);
  EXPECT_FALSE(watch.Changed());
}

// A change that puts the modification time back to an old one still changes the status.
TEST_F(SceneWatchTest, SeesAChangeWithAnOldModificationTime) {
  Write(path_, "{\"a\": 1}");
  const timespec old[2] = {{1000000, 0}, {1000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path_.c_str(), old, 0), 0);
  runner::SceneWatch watch(path_);
  Write(path_, "{\"a\": 2}");
  ASSERT_EQ(::utimensat(AT_FDCWD, path_.c_str(), old, 0), 0);
  EXPECT_TRUE(watch.Changed());
}

// Editors write a new file and rename it over the old; some move the old away first.
TEST_F(SceneWatchTest, FollowsThePathThroughRenamesAndRemovals) {
  Write(path_, "{\"v\": 1}");
  runner::SceneWatch watch(path_);
  const std::string other = (folder_ / ".scene.json.swp").string();

  Write(other, "{\"v\": 2}");
  std::filesystem::rename(other, path_);
  EXPECT_TRUE(watch.Changed());
  EXPECT_FALSE(watch.Changed());

  Write(other, "{\"v\": 2}");
  std::filesystem::rename(other, path_);
  EXPECT_FALSE(watch.Changed()) << "the same bytes under a new inode";

  std::filesystem::rename(path_, other);
  EXPECT_TRUE(watch.Changed()) << "gone";
  EXPECT_FALSE(watch.Changed());
  Write(path_, "{\"v\": 3}");
  EXPECT_TRUE(watch.Changed()) << "back";
}

}  // namespace
