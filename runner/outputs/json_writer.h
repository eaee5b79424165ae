#pragma once
// The runner's report as JSON, for pipelines: the same numbers as the table, at full precision.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "runner/rig_report.h"
#include "runner/rig_sink.h"

namespace runner {

// Writes the report as one JSON document (see the README for its layout) while the run goes, a
// frame at a time. Numbers keep every digit of the double; a value that is not finite is written
// as null.
class JsonWriter : public RigSink {
 public:
  explicit JsonWriter(std::ostream& out);
  void Begin(const RigHeader& header) override;
  void Frame(const FrameReport& frame) override;
  void End(const RigEnding& ending) override;

  // The bits and text of one of a vertebra's numbers in the frame before: a number unchanged since
  // is copied, not formatted again (the text depends on the bits alone). Unset while `size` is 0.
  struct KeptNumber {
    std::uint64_t bits = 0;
    unsigned char size = 0;
    char text[31];  // the longest number written, "-2.2250738585072014e-308", has 24
  };

 private:
  std::ostream& out_;
  std::string head_;  // the keys after "frames", known from the start
  std::string text_;  // one frame's text, its storage kept from frame to frame
  std::size_t frames_ = 0;
  std::vector<KeptNumber> kept_;  // a vertebra's numbers after each other, in the frame's order
};

// A whole kept report as the JSON document JsonWriter writes.
std::string RigReportJson(const RigReport& report);

}  // namespace runner
