#include "runner/merge/warning_merge.h"

#include <gtest/gtest.h>

namespace runner {
namespace {

// Each row: the warnings of chunks in the order of their frames, and the whole run's list.
TEST(WarningMerge, JoinsTheChunksListsAsTheWholeRunTellsThem) {
  const std::string setup = "object \"tail\" has no parent";
  const std::string unread = "the setting \"Twist\" of rig.SpineProperties is never read";
  const std::string off = "vertebra v0, frames ";
  const std::string offText = ": its Y axis points up to ";
  const std::string offEnd = " degrees away from the curve's start";
  auto run = [&](int first, int last, const char* worst) {
    return off + std::to_string(first) + " to " + std::to_string(last) + offText + worst + offEnd;
  };
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> chunks;
    std::vector<std::string> whole;
  };
  const Case cases[] = {
      {"one chunk as it is",
       {{setup, run(1, 4, "3.0"), unread}},
       {setup, run(1, 4, "3.0"), unread}},
      {"what every chunk repeats once, before and after the frames'",
       {{setup, "flip: vertebra v2, frame 2: turned", unread},
        {setup, "flip: vertebra v2, frame 7: turned", unread}},
       {setup, "flip: vertebra v2, frame 2: turned", "flip: vertebra v2, frame 7: turned", unread}},
      {"a run on across a chunk's end, its worst the larger",
       {{setup, run(2, 4, "3.0")}, {setup, run(5, 9, "12.5")}, {setup, run(10, 12, "7.1")}},
       {setup, run(2, 12, "12.5")}},
      {"a run into an overlap", {{run(1, 6, "20.0")}, {run(5, 8, "2.0")}}, {run(1, 8, "20.0")}},
      {"runs apart stay apart",
       {{run(1, 2, "1.0")}, {run(6, 8, "2.0")}},
       {run(1, 2, "1.0"), run(6, 8, "2.0")}},
      {"runs of other texts stay apart",
       {{run(1, 4, "1.0")}, {"vertebra v1, frames 5 to 6" + offText + "2.0" + offEnd}},
       {run(1, 4, "1.0"), "vertebra v1, frames 5 to 6" + offText + "2.0" + offEnd}},
      {"a warning an overlap repeats, once", {{"a", "b"}, {"b", "c"}}, {"a", "b", "c"}},
      {"no warnings", {{}, {}}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MergeWarnings(c.chunks), c.whole) << c.name;
  }
}

}  // namespace
}  // namespace runner
