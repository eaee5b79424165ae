#include "runner/outputs/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/runner/rig_process.h"

namespace runner {
namespace {

namespace fs = std::filesystem;
using rigtest::ReadText;

// A fresh, empty folder for one test.
fs::path EmptyFolder(const std::string& name) {
  const fs::path folder = rigtest::TemporaryFolder() / ("output_file_" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Both ways an output is kept until Commit, by name for failure messages.
const std::pair<Staging, const char*> kStagings[] = {
    {Staging::kUnnamedWherePossible, "unnamed where possible"},
    {Staging::kHiddenTemporary, "hidden temporary"}};

// Whether `folder`'s file system makes unnamed files (the system's temporary folder usually does).
bool MakesUnnamedFiles(const fs::path& folder) {
  const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (descriptor < 0) {
    return false;
  }
  ::close(descriptor);
  return true;
}

// Until Commit, the path keeps what it held (or stays absent); an output given up leaves no file
// behind, its temporary one included; a committed one holds exactly what was written, also when
// Commit is called without Finish.
TEST(OutputFile, PutsTheFileInPlaceOnlyOnCommit) {
  const struct {
    const char* name;
    bool earlier;  // whether a file is there before
    bool finish;
    bool commit;
  } cases[] = {
      {"new_given_up", false, true, false},
      {"new_committed", false, true, true},
      {"earlier_given_up", true, true, false},
      {"earlier_committed", true, true, true},
      {"new_unfinished_given_up", false, false, false},
      {"earlier_committed_unfinished", true, false, true},
  };
  for (const auto& [staging, way] : kStagings) {
    for (const auto& c : cases) {
      const fs::path folder = EmptyFolder(c.name);
      const fs::path path = folder / "report.json";
      const std::string name = std::string(c.name) + ", " + way;
      if (c.earlier) {
        WriteText(path, "earlier");
      }
      // An unnamed file is not in the folder's listing; a hidden temporary one is.
      const std::size_t unseen =
          staging == Staging::kUnnamedWherePossible && MakesUnnamedFiles(folder) ? 1 : 0;
      {
        std::string error;
        std::unique_ptr<OutputFile> file =
            OutputFile::Open(path.string(), "JSON report", error, staging);
        ASSERT_NE(file, nullptr) << name << ": " << error;
        file->Stream() << std::string(100000, 'x') << "end";
        EXPECT_EQ(Listing(folder).size(), (c.earlier ? 2u : 1u) - unseen)
            << name << ": the temporary file";
        if (c.finish) {
          ASSERT_TRUE(file->Finish(error)) << name << ": " << error;
        }
        EXPECT_EQ(c.earlier ? ReadText(path) : std::string(), c.earlier ? "earlier" : "") << name;
        EXPECT_EQ(fs::exists(path), c.earlier) << name;
        if (c.commit) {
          ASSERT_TRUE(file->Commit(error)) << name << ": " << error;
        }
      }
      const std::set<std::string> expected =
          c.commit || c.earlier ? std::set<std::string>{"report.json"} : std::set<std::string>{};
      EXPECT_EQ(Listing(folder), expected) << name;
      if (c.commit) {
        EXPECT_EQ(ReadText(path), std::string(100000, 'x') + "end") << name;
      } else if (c.earlier) {
        EXPECT_EQ(ReadText(path), "earlier") << name;
      }
    }
  }
}

// A replaced file keeps its permissions; a new one gets what a plain write gives it.
TEST(OutputFile, KeepsTheFilesPermissions) {
  for (const auto& [staging, way] : kStagings) {
    const fs::path folder = EmptyFolder("permissions");
    const fs::path kept = folder / "kept.svg";
    WriteText(kept, "earlier");
    fs::permissions(kept, fs::perms(0640));
    const mode_t mask = ::umask(0022);
    for (const fs::path& path : {kept, folder / "new.svg"}) {
      std::string error;
      std::unique_ptr<OutputFile> file = OutputFile::Open(path.string(), "picture", error, staging);
      ASSERT_NE(file, nullptr) << way << ": " << error;
      file->Stream() << "<svg/>";
      ASSERT_TRUE(FinishAndCommit({file.get()}, error)) << way << ": " << error;
    }
    ::umask(mask);
    EXPECT_EQ(fs::status(kept).permissions(), fs::perms(0640)) << way;
    EXPECT_EQ(fs::status(folder / "new.svg").permissions(), fs::perms(0644)) << way;
    EXPECT_EQ(Listing(folder), (std::set<std::string>{"kept.svg", "new.svg"})) << way;
  }
}

// A symbolic link is followed: the file it names is replaced and the link stays a link.
TEST(OutputFile, FollowsASymbolicLink) {
  for (const auto& [staging, way] : kStagings) {
    const fs::path folder = EmptyFolder("link");
    fs::create_directories(folder / "real");
    WriteText(folder / "real" / "report.json", "earlier");
    fs::create_symlink("real/report.json", folder / "link.json");
    std::string error;
    std::unique_ptr<OutputFile> file =
        OutputFile::Open((folder / "link.json").string(), "JSON report", error, staging);
    ASSERT_NE(file, nullptr) << way << ": " << error;
    file->Stream() << "new";
    ASSERT_TRUE(FinishAndCommit({file.get()}, error)) << way << ": " << error;
    EXPECT_TRUE(fs::is_symlink(folder / "link.json")) << way;
    EXPECT_EQ(ReadText(folder / "real" / "report.json"), "new") << way;
    EXPECT_EQ(Listing(folder / "real"), std::set<std::string>{"report.json"}) << way;
  }
}

// A device is written directly; a write that fails there is reported at Finish, with the
// system's reason.
TEST(OutputFile, WritesADeviceDirectlyAndReportsItsFailure) {
  const struct {
    const char* path;
    bool written;
  } cases[] = {{"/dev/null", true}, {"/dev/full", false}};
  for (const auto& c : cases) {
    std::string error;
    std::unique_ptr<OutputFile> file = OutputFile::Open(c.path, "JSON report", error);
    ASSERT_NE(file, nullptr) << c.path << ": " << error;
    file->Stream() << "{}\n";
    EXPECT_EQ(FinishAndCommit({file.get()}, error), c.written) << c.path;
    if (!c.written) {
      EXPECT_EQ(error, std::string("cannot write the JSON report to ") + c.path +
                           ": No space left on device");
    }
  }
}

// A path that cannot be written fails at Open, naming the output, the path and the reason.
TEST(OutputFile, RefusesAPathThatCannotBeWritten) {
  const fs::path folder = EmptyFolder("refused");
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {(folder / "missing" / "report.json").string(), "No such file or directory"},
      {folder.string(), "Is a directory"},
      {(folder / "missing" / ".." / "report.json").string(), "No such file or directory"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(OutputFile::Open(c.path, "chart", error), nullptr) << c.path;
    EXPECT_EQ(error, "cannot write the chart to " + c.path + ": " + c.reason);
  }
  std::string error;
  EXPECT_EQ(
      OutputFile::Open((folder / "a").string() + std::string(1, '\0') + ".json", "chart", error),
      nullptr);
  EXPECT_EQ(error, "cannot write the chart: its path holds a NUL character");
  EXPECT_EQ(Listing(folder), std::set<std::string>{});
}

// A write that fails part way (here: past the process's file size limit) fails Finish, and the
// output given up leaves neither the file nor its temporary one, nor touches the earlier file.
TEST(OutputFile, AFailedWriteLeavesTheEarlierFile) {
  for (const auto& [staging, way] : kStagings) {
    const fs::path folder = EmptyFolder("failed_write");
    const fs::path path = folder / "report.csv";
    WriteText(path, "earlier");
    std::string error;
    {
      std::unique_ptr<OutputFile> file =
          OutputFile::Open(path.string(), "CSV table", error, staging);
      ASSERT_NE(file, nullptr) << way << ": " << error;
      rlimit limit{};
      ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
      const rlimit small{1 << 16, limit.rlim_max};
      const auto previous = std::signal(SIGXFSZ, SIG_IGN);
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
      file->Stream() << std::string(1 << 20, 'x');
      const bool finished = file->Finish(error);
      ::setrlimit(RLIMIT_FSIZE, &limit);
      std::signal(SIGXFSZ, previous);
      EXPECT_FALSE(finished) << way;
      EXPECT_TRUE(file->Failed()) << way;
      EXPECT_EQ(error, "cannot write the CSV table to " + path.string() + ": File too large");
    }
    EXPECT_EQ(Listing(folder), std::set<std::string>{"report.csv"}) << way;
    EXPECT_EQ(ReadText(path), "earlier") << way;
  }
}

// The paths of a command line: standard output at most once, and no output that is an input or
// another output, however the path is spelt.
TEST(OutputPathClash, RefusesAnOutputThatIsAnInputOrAnotherOutput) {
  const fs::path folder = EmptyFolder("clash");
  WriteText(folder / "scene.json", "{}");
  fs::create_symlink("scene.json", folder / "linked.json");
  const std::string scene = (folder / "scene.json").string();
  const std::string dir = folder.string();
  const std::vector<NamedPath> inputs = {{"the scene file", scene},
                                         {"the plug-in library", dir + "/plugin.so"}};
  const struct {
    std::vector<NamedPath> outputs;
    std::string expected;
  } cases[] = {
      {{{"--json", dir + "/report.json"}, {"--csv", "-"}, {"--svg", ""}}, ""},
      {{{"--json", "-"}, {"--svg", ""}, {"--csv", "-"}},
       "only one output can be standard output (-): --json and --csv both are"},
      {{{"--json", scene}}, "--json names the scene file (" + scene + ")"},
      {{{"--json", dir + "/./x/../scene.json"}}, "--json names the scene file"},
      {{{"--csv", dir + "/linked.json"}}, "--csv names the scene file"},
      {{{"--svg", dir + "/plugin.so"}}, "--svg names the plug-in library"},
      {{{"--json", "/dev/null"}, {"--csv", "/dev/null"}}, ""},
      {{{"--json", dir + "/a.json"}, {"--html", dir + "/./a.json"}},
       "--json and --html name the same file (" + dir + "/./a.json)"},
  };
  for (const auto& c : cases) {
    const std::string clash = OutputPathClash(c.outputs, inputs);
    if (c.expected.empty()) {
      EXPECT_EQ(clash, "");
    } else {
      EXPECT_EQ(clash.rfind(c.expected, 0), 0u) << clash << "\nexpected " << c.expected;
    }
  }
}

// A relative path and its "./" spelling are one file, also when it does not exist yet.
TEST(SameFile, ComparesRelativeSpellingsOfOneFile) {
  const fs::path folder = EmptyFolder("same_file");
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  const struct {
    std::string a;
    std::string b;
    bool same;
  } cases[] = {
      {"a.json", "./a.json", true},
      {"a.json", "b.json", false},
      {"a.json", (folder / "a.json").string(), true},
      {"sub/../a.json", "a.json", true},
  };
  for (int exists = 0; exists < 2; ++exists) {
    if (exists == 1) {
      WriteText(folder / "a.json", "");
      WriteText(folder / "b.json", "");
    }
    for (const auto& c : cases) {
      EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.a << " " << c.b << (exists ? " (existing)" : "");
    }
  }
  fs::current_path(before);
}

}  // namespace
}  // namespace runner
