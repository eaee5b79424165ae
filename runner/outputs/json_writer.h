#pragma once
// The runner's report as JSON, for pipelines: the same numbers as the table, at full precision.
#include <ostream>
#include <string>

#include "runner/frame_text_writer.h"
#include "runner/rig_report.h"
#include "runner/rig_sink.h"

namespace runner {

// Writes the report as one JSON document (see the README for its layout) while the run goes, a
// frame at a time. Numbers keep every digit of the double; a value that is not finite is written
// as null.
class JsonWriter : public FrameTextWriter {
 public:
  explicit JsonWriter(std::ostream& out);
  void Begin(const RigHeader& header) override;
  void Frame(const FrameReport& frame) override;
  void End(const RigEnding& ending) override;
  // A frame's text depends on the frame alone; Follow only counts the frames.
  void Follow(const FrameReport& frame, FrameCarry& carried) override;
  void Format(const FrameReport& frame, const FrameCarry& carried, bool first,
              std::string& text) const override;

 private:
  std::string head_;  // the keys after "frames", known from the start
  std::string text_;  // one frame's text, its storage kept from frame to frame
  std::size_t frames_ = 0;
};

// A whole kept report as the JSON document JsonWriter writes.
std::string RigReportJson(const RigReport& report);

}  // namespace runner
