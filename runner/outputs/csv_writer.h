#pragma once
// The runner's report as CSV, for spreadsheets and data tools: one row per frame and vertebra.
#include <ostream>
#include <string>
#include <string_view>

#include "runner/frame_text_writer.h"
#include "runner/outputs/euler_filter.h"
#include "runner/rig_report.h"
#include "runner/rig_sink.h"

namespace runner {

// A number as the CSV has it: the shortest text that reads back to the same double, and "nan",
// "inf" or "-inf" for a value that is not finite (as strtod and Python's float read them).
std::string CsvNumber(double value);

// A text field as RFC 4180 has it: in double quotes, with quotes doubled, when it holds a comma,
// a quote or a line break; else as it is. A text that begins with "=", "+", "-", "@", a tab or a
// carriage return, which a spreadsheet would run as a formula, is written in double quotes after
// a single quote ("'=SUM(1)"), as spreadsheet guidance on CSV injection recommends. Numbers are
// not text fields: CsvNumber writes them.
std::string CsvField(std::string_view text);

// Writes a heading line, then, as the run goes, one row per frame and vertebra: frame, name,
// place (percent; nan where the operator wrote nothing), position x y z, quaternion x y z w,
// rotation x y z (the table's filtered Euler degrees), scaling x y z. Lines end in "\n".
class CsvWriter : public FrameTextWriter {
 public:
  explicit CsvWriter(std::ostream& out);
  void Begin(const RigHeader& header) override;
  void Frame(const FrameReport& frame) override;
  void End(const RigEnding& ending) override;
  // The Euler filter runs in frame order: it carries the filtered angles, which Format writes.
  void Follow(const FrameReport& frame, FrameCarry& carried) override;
  void Format(const FrameReport& frame, const FrameCarry& carried, bool first,
              std::string& text) const override;

 private:
  EulerFilter eulerFilter_;
  std::string text_;  // one frame's rows, its storage kept from frame to frame
};

}  // namespace runner
