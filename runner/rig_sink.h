#pragma once
// Where a run's report goes while the rig runs: the header once, then each frame as soon as it is
// evaluated, then the ending. Writers stream what they receive, so a run's memory does not grow
// with its number of frames.
#include <vector>

#include "runner/rig_report.h"

namespace runner {

class RigSink {
 public:
  virtual ~RigSink() = default;
  virtual void Begin(const RigHeader& header) = 0;
  // `frame` lives only for the call: a sink copies what it keeps.
  virtual void Frame(const FrameReport& frame) = 0;
  virtual void End(const RigEnding& ending) = 0;
  // Whether the sink reads the vertebrae's rotation angles (VertebraPose::rotationDegrees). A run
  // whose sinks read none works them out only where the checks could warn of them; elsewhere they
  // are left zero.
  virtual bool ReadsRotationAngles() const { return true; }
};

// Hands everything on to each of several sinks, in order.
class SinkList : public RigSink {
 public:
  void Add(RigSink& sink) { sinks_.push_back(&sink); }
  void Begin(const RigHeader& header) override {
    for (RigSink* sink : sinks_) {
      sink->Begin(header);
    }
  }
  void Frame(const FrameReport& frame) override {
    for (RigSink* sink : sinks_) {
      sink->Frame(frame);
    }
  }
  void End(const RigEnding& ending) override {
    for (RigSink* sink : sinks_) {
      sink->End(ending);
    }
  }
  bool ReadsRotationAngles() const override {
    for (const RigSink* sink : sinks_) {
      if (sink->ReadsRotationAngles()) {
        return true;
      }
    }
    return false;
  }

 private:
  std::vector<RigSink*> sinks_;
};

// Keeps the whole run in a RigReport.
class ReportCollector : public RigSink {
 public:
  void Begin(const RigHeader& header) override { static_cast<RigHeader&>(report_) = header; }
  void Frame(const FrameReport& frame) override { report_.frames.push_back(frame); }
  void End(const RigEnding& ending) override { static_cast<RigEnding&>(report_) = ending; }
  const RigReport& Report() const { return report_; }

 private:
  RigReport report_;
};

// Keeps only the run's warnings.
class WarningCollector : public RigSink {
 public:
  void Begin(const RigHeader&) override {}
  void Frame(const FrameReport&) override {}
  void End(const RigEnding& ending) override { warnings_ = ending.warnings; }
  bool ReadsRotationAngles() const override { return false; }
  const std::vector<RigWarning>& List() const { return warnings_; }

 private:
  std::vector<RigWarning> warnings_;
};

// Replays a kept report into a sink, as a run would have sent it.
inline void Replay(const RigReport& report, RigSink& sink) {
  sink.Begin(report);
  for (const FrameReport& frame : report.frames) {
    sink.Frame(frame);
  }
  sink.End(report);
}

}  // namespace runner
