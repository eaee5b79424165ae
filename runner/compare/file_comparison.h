#pragma once
// Two report files compared side by side: each read by a ReportStream, frame by frame through a
// ReportComparer.
#include <string>

#include "runner/compare/report_comparison.h"

namespace runner {

struct FileComparison {
  std::string error;  // not empty: a report cannot be read (naming it); nothing was compared
  ReportComparison comparison;
};

FileComparison CompareReportFiles(const std::string& pathA, const std::string& pathB,
                                  const CompareOptions& options);

}  // namespace runner
