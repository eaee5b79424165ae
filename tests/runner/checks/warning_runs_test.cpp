#include "runner/checks/warning_runs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace runner {
namespace {

RigWarning Tilted(int frame, double degrees, const std::string& vertebra = "v0") {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", degrees);
  return HeldWarning(frame, degrees, "vertebra " + vertebra,
                     std::string("its Y axis points ") + text + " degrees off",
                     "its Y axis points {} degrees off");
}

// Findings that hold over consecutive frames are listed once, with their range and worst amount;
// a gap, another subject or a plain warning starts a new entry, and a full list takes no new one.
TEST(WarningRuns, FoldsConsecutiveFramesOfOneFinding) {
  struct Case {
    const char* name;
    std::vector<RigWarning> found;
    std::size_t most;
    std::vector<std::string> listed;
    std::size_t refused;
  };
  const Case cases[] = {
      {"one frame",
       {Tilted(7, 50)},
       10,
       {"vertebra v0, frame 7: its Y axis points 50.0 degrees off"},
       0},
      {"a run, worst in the middle",
       {Tilted(61, 45.4), Tilted(62, 89.2), Tilted(63, 60)},
       10,
       {"vertebra v0, frames 61 to 63: its Y axis points up to 89.2 degrees off"},
       0},
      {"a gap starts a new run",
       {Tilted(1, 50), Tilted(2, 55), Tilted(4, 60)},
       10,
       {"vertebra v0, frames 1 to 2: its Y axis points up to 55.0 degrees off",
        "vertebra v0, frame 4: its Y axis points 60.0 degrees off"},
       0},
      {"two vertebrae interleaved",
       {Tilted(1, 50, "v0"), Tilted(1, 51, "v1"), Tilted(2, 52, "v0"), Tilted(2, 53, "v1")},
       10,
       {"vertebra v0, frames 1 to 2: its Y axis points up to 52.0 degrees off",
        "vertebra v1, frames 1 to 2: its Y axis points up to 53.0 degrees off"},
       0},
      {"plain warnings are each their own",
       {RigWarning("the scene warns"), RigWarning("the scene warns")},
       10,
       {"the scene warns", "the scene warns"},
       0},
      {"a full list folds runs but takes no new entry",
       {Tilted(1, 50, "v0"), Tilted(1, 51, "v1"), Tilted(2, 52, "v0")},
       1,
       {"vertebra v0, frames 1 to 2: its Y axis points up to 52.0 degrees off"},
       1},
  };
  for (const Case& c : cases) {
    std::vector<RigWarning> list;
    WarningRuns runs;
    std::size_t refused = 0;
    for (const RigWarning& warning : c.found) {
      refused += ListWarning(list, runs, warning, c.most) ? 0 : 1;
    }
    std::vector<std::string> messages;
    for (const RigWarning& warning : list) {
      messages.push_back(warning.message);
    }
    EXPECT_EQ(messages, c.listed) << c.name;
    EXPECT_EQ(refused, c.refused) << c.name;
  }
}

}  // namespace
}  // namespace runner
