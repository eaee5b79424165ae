#pragma once
// A line on the terminal that tells how far a long run has come: frames done, frames per second
// and the time left, redrawn in place as the frames are evaluated and cleared at the end.
#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "runner/rig_report.h"
#include "runner/rig_sink.h"

namespace runner {

// The line's text after `done` of `total` frames in `seconds`:
// "frame 120 of 5000, 85.3 frames/s, 57 s left".
std::string ProgressText(std::size_t done, std::size_t total, double seconds);

// When the line shows and how often it is redrawn, in seconds.
struct ProgressTiming {
  double showAfter = 0.5;    // nothing is drawn before this much of the run has passed
  double longerThan = 1.0;   // only for a run that looks to take longer than this in all
  double redrawEvery = 0.2;  // the line is redrawn at most this often
};

// The environment variable that sets the timing, for tests: "SHOW_AFTER,LONGER_THAN,REDRAW_EVERY"
// in seconds ("0,0,0" draws the line after every frame but the last, however fast the machine).
inline constexpr const char* kProgressTimingVariable = "ZELVAR_RIG_PROGRESS_TIMING";

// The timing that `text` (the variable's value) gives: the default for null; empty for a text
// that is not three numbers of seconds, each finite and at least 0.
std::optional<ProgressTiming> ProgressTimingFrom(const char* text);

// Whether a run `seconds` in, `done` of its `total` frames evaluated, shows the line: from
// `timing.showAfter` on (by default half a second), when the whole run looks to take more than
// `timing.longerThan` (by default a second), until its last frame.
bool ShowsProgress(std::size_t done, std::size_t total, double seconds,
                   const ProgressTiming& timing = {});

// Draws the line on `terminal` (which the caller knows to be one) while the run goes.
class ProgressLine : public RigSink {
 public:
  explicit ProgressLine(std::ostream& terminal, const ProgressTiming& timing = {});
  ~ProgressLine() override;
  void Begin(const RigHeader& header) override;
  void Frame(const FrameReport& frame) override;
  void End(const RigEnding& ending) override;
  // Removes the line, so that what is printed next starts on a clean line.
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;
  std::ostream& terminal_;
  ProgressTiming timing_;
  Clock::time_point start_;
  Clock::time_point drawn_;  // when the line was last drawn
  std::size_t total_ = 0;
  std::size_t done_ = 0;
  bool shown_ = false;
};

}  // namespace runner
