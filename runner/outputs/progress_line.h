#pragma once
// A line on the terminal that tells how far a long run has come: frames done, frames per second
// and the time left, redrawn in place as the frames are evaluated and cleared at the end.
#include <chrono>
#include <ostream>
#include <string>

#include "runner/rig_report.h"
#include "runner/rig_sink.h"

namespace runner {

// The line's text after `done` of `total` frames in `seconds`:
// "frame 120 of 5000, 85.3 frames/s, 57 s left".
std::string ProgressText(std::size_t done, std::size_t total, double seconds);

// Whether a run `seconds` in, `done` of its `total` frames evaluated, shows the line: from half a
// second on, when the whole run looks to take more than a second.
bool ShowsProgress(std::size_t done, std::size_t total, double seconds);

// Draws the line on `terminal` (which the caller knows to be one) while the run goes.
class ProgressLine : public RigSink {
 public:
  explicit ProgressLine(std::ostream& terminal);
  ~ProgressLine() override;
  void Begin(const RigHeader& header) override;
  void Frame(const FrameReport& frame) override;
  void End(const RigEnding& ending) override;
  // Removes the line, so that what is printed next starts on a clean line.
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;
  std::ostream& terminal_;
  Clock::time_point start_;
  Clock::time_point drawn_;  // when the line was last drawn
  std::size_t total_ = 0;
  std::size_t done_ = 0;
  bool shown_ = false;
};

}  // namespace runner
