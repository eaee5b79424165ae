#pragma once
// The runner's text report: per frame one row per vertebra (its place along the curve, position,
// rotation as Euler degrees, scaling), then the log. The Euler angles are filtered to run on
// smoothly along each chain and from frame to frame (EulerFilter).
#include <ostream>
#include <string>

#include "runner/outputs/euler_filter.h"
#include "runner/rig_report.h"
#include "runner/rig_sink.h"

namespace runner {

// A number as the table prints it: fixed, six decimals, "-0.000000" printed as "0.000000", and
// "nan", "inf" or "-inf" for values that are not finite.
std::string TableNumber(double value);

// Writes the table as the run goes: a heading and the setup log, each frame's table and log as it
// arrives, the teardown log. Warnings are not part of it (the runner prints them to the error
// stream).
class TableWriter : public RigSink {
 public:
  explicit TableWriter(std::ostream& out);
  void Begin(const RigHeader& header) override;
  void Frame(const FrameReport& frame) override;
  void End(const RigEnding& ending) override;

 private:
  std::ostream& out_;
  std::size_t nameWidth_ = 0;
  EulerFilter eulerFilter_;
  std::string headings_;  // the line of column headings, made for the first frame
  std::string text_;      // room for a frame's text, kept between frames (its size is no length)
};

}  // namespace runner
