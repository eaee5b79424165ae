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

// By default shown from half a second on, for a run that looks to take more than a second in
// all, until its last frame; a timing of zeros shows it from the first frame.
TEST(ShowsProgress, OnlyForARunLongerThanASecond) {
  const ProgressTiming byDefault;
  const ProgressTiming zeros{0.0, 0.0, 0.0};
  const ProgressTiming later{2.0, 10.0, 0.2};
  const struct {
    std::size_t done;
    std::size_t total;
    double seconds;
    const ProgressTiming& timing;
    bool shown;
  } rows[] = {
      {100, 1000, 0.4, byDefault, false},   // too early to tell
      {100, 1000, 0.6, byDefault, true},    // 6 s in all
      {700, 1000, 0.6, byDefault, false},   // under a second in all
      {1000, 1000, 5.0, byDefault, false},  // done
      {0, 1000, 2.0, byDefault, false},    {1, 1, 2.0, byDefault, false},
      {1, 1000, 1e-9, zeros, true},        {999, 1000, 1e-9, zeros, true},
      {1000, 1000, 1e-9, zeros, false},    {0, 1000, 1e-9, zeros, false},
      {100, 1000, 0.6, later, false},  // before 2 s
      {100, 1000, 2.5, later, true},   // 25 s in all
      {500, 1000, 2.5, later, false},  // 5 s in all
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ShowsProgress(row.done, row.total, row.seconds, row.timing), row.shown)
        << row.done << " of " << row.total << " in " << row.seconds << " s, shown after "
        << row.timing.showAfter << " s";
  }
}

// The environment's text: three numbers of seconds, or the default when unset.
TEST(ProgressTimingFrom, ReadsThreeNumbersOfSeconds) {
  const struct {
    const char* text;
    bool valid;
    ProgressTiming expected;
  } rows[] = {
      {nullptr, true, {0.5, 1.0, 0.2}},
      {"0,0,0", true, {0, 0, 0}},
      {"1.5,3,0.25", true, {1.5, 3, 0.25}},
      {"", false, {}},
      {"0,0", false, {}},
      {"0,0,0,", false, {}},
      {"0,0,x", false, {}},
      {"-1,0,0", false, {}},
      {"0,inf,0", false, {}},
      {"0,nan,0", false, {}},
      {"0 0 0", false, {}},
  };
  for (const auto& row : rows) {
    const std::optional<ProgressTiming> timing = ProgressTimingFrom(row.text);
    const std::string text = row.text == nullptr ? "(unset)" : row.text;
    ASSERT_EQ(timing.has_value(), row.valid) << text;
    if (timing) {
      EXPECT_EQ(timing->showAfter, row.expected.showAfter) << text;
      EXPECT_EQ(timing->longerThan, row.expected.longerThan) << text;
      EXPECT_EQ(timing->redrawEvery, row.expected.redrawEvery) << text;
    }
  }
}

// The line is drawn after each frame but the last when the timing allows it, and erased at the
// end; a run that has not come to the delay draws nothing. Neither depends on the clock: the
// delays are nothing or an hour.
TEST(ProgressLine, DrawsEachFrameAndErasesTheLineAtTheEnd) {
  const struct {
    ProgressTiming timing;
    std::size_t linesDrawn;
  } rows[] = {{{0, 0, 0}, 2}, {{3600, 0, 0}, 0}};
  for (const auto& row : rows) {
    std::ostringstream terminal;
    {
      ProgressLine line(terminal, row.timing);
      RigHeader header;
      header.firstFrame = 1;
      header.lastFrame = 3;
      line.Begin(header);
      for (int frame = 1; frame <= 3; ++frame) {
        line.Frame(FrameReport{});
      }
      line.End(RigEnding{});
    }
    const std::string drawn = terminal.str();
    std::size_t lines = 0;
    for (std::size_t at = drawn.find("\rframe "); at != std::string::npos;
         at = drawn.find("\rframe ", at + 1)) {
      ++lines;
    }
    EXPECT_EQ(lines, row.linesDrawn) << drawn;
    if (row.linesDrawn > 0) {
      EXPECT_EQ(drawn.substr(0, 15), "\rframe 1 of 3, ") << drawn;
      EXPECT_EQ(drawn.substr(drawn.size() - 4), "\r\x1b[K") << drawn;
    } else {
      EXPECT_EQ(drawn, "");
    }
  }
}

}  // namespace
}  // namespace runner
