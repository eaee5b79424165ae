// libFuzzer target for the report reader of zelvar-compare and zelvar-merge: any bytes must give
// a report or an error message, never a crash, a hang, a read out of bounds or undefined
// behaviour; a report read must compare equal to itself.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "runner/compare/comparison_text.h"
#include "runner/compare/report_comparison.h"
#include "runner/compare/report_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  runner::StoredReport kept;
  runner::ReportReadResult read =
      runner::ReadReportStream(in, "fuzz.json", [&](runner::FrameReport&& frame) {
        kept.frames.push_back(std::move(frame));
        return true;
      });
  // Exactly one of the two: a report, or a message saying why there is none.
  if (read.report.has_value() == !read.error.empty()) {
    __builtin_trap();
  }
  if (!read.report) {
    return 0;
  }
  kept.metadata = read.report->metadata;
  const runner::ReportComparison same = runner::CompareReports(kept, kept, {});
  if (!same.trouble.empty() || same.differenceCount != 0 || !same.notes.empty()) {
    __builtin_trap();
  }
  runner::ComparisonText(same, "a", "b", 0.0);
  return 0;
}
