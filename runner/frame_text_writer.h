#pragma once
// A text writer (the JSON, the CSV) whose text of a frame is made from that frame alone, once
// what the text carries from frame to frame (an Euler filter's angles) has been taken in frame
// order: a run can make such texts on any thread, in any order, and write them in frame order.
#include <ostream>
#include <string>
#include <vector>

#include "runner/rig_report.h"
#include "runner/rig_sink.h"

namespace runner {

// What a frame's text takes from the frames before it, found by Follow in frame order: the Euler
// filter's angles, one triple (degrees) per vertebra; empty for a writer that carries nothing.
struct FrameCarry {
  std::vector<Vector3> filteredDegrees;
};

// As a sink, it makes and writes each frame's text on the calling thread. Begin and End write to
// Out() on the calling thread in every case.
class FrameTextWriter : public RigSink {
 public:
  explicit FrameTextWriter(std::ostream& out) : out_(out) {}
  // Takes what the text carries from the frames before into `carried`, in frame order, on one
  // thread; kept short, as the run waits for it.
  virtual void Follow(const FrameReport& frame, FrameCarry& carried) {
    (void)frame;
    (void)carried;
  }
  // Appends the text of `frame`, with what Follow carried for it, to `text`; `first` for the
  // run's first frame. Runs on any thread, for frames in any order: it keeps nothing.
  virtual void Format(const FrameReport& frame, const FrameCarry& carried, bool first,
                      std::string& text) const = 0;
  // The stream Begin, End and the frames' texts are written to.
  std::ostream& Out() { return out_; }

 private:
  std::ostream& out_;
};

}  // namespace runner
