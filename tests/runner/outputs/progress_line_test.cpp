#include "runner/outputs/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace runner {
namespace {

TEST(ProgressText, GivesFramesRateAndTimeLeft) {
  const struct {
    std::size_t done;
    std::size_t total;
    double seconds;
    const char* expected;
  } rows[] = {
      {0, 5000, 0.0, "frame 0 of 5000"},
      {120, 5000, 1.5, "frame 120 of 5000, 80.0 frames/s, 1 min 01 s left"},
      {2500, 5000, 2.0, "frame 2500 of 5000, 1250 frames/s, 2 s left"},
      {5, 10000, 10.0, "frame 5 of 10000, 0.5 frames/s, 5 h 33 min left"},
      {9999, 10000, 3.0, "frame 9999 of 10000, 3333 frames/s, 0 s left"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ProgressText(row.done, row.total, row.seconds), row.expected);
  }
}

// Shown from half a second on, for a run that looks to take more than a second in all, until
// its last frame.
TEST(ShowsProgress, OnlyForARunLongerThanASecond) {
  const struct {
    std::size_t done;
    std::size_t total;
    double seconds;
    bool shown;
  } rows[] = {
      {100, 1000, 0.4, false},   // too early to tell
      {100, 1000, 0.6, true},    // 6 s in all
      {700, 1000, 0.6, false},   // under a second in all
      {1000, 1000, 5.0, false},  // done
      {0, 1000, 2.0, false},    {1, 1, 2.0, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ShowsProgress(row.done, row.total, row.seconds), row.shown)
        << row.done << " of " << row.total << " in " << row.seconds << " s";
  }
}

// A run that ends before half a second draws nothing; the line, once drawn, is erased at the end.
TEST(ProgressLine, DrawsNothingForAShortRun) {
  std::ostringstream terminal;
  {
    ProgressLine line(terminal);
    RigHeader header;
    header.firstFrame = 1;
    header.lastFrame = 3;
    line.Begin(header);
    for (int frame = 1; frame <= 3; ++frame) {
      line.Frame(FrameReport{});
    }
    line.End(RigEnding{});
  }
  EXPECT_EQ(terminal.str(), "");
}

}  // namespace
}  // namespace runner
