#pragma once
// The comparison of two reports told as zelvar-compare prints it.
#include <string>

#include "runner/compare/report_comparison.h"

namespace runner {

// The notes, then whether the reports at `pathA` ("A") and `pathB` ("B") agree: on a difference,
// the first differences with both values and the largest difference per key. Not for trouble,
// which is an error of its own.
std::string ComparisonText(const ReportComparison& comparison, const std::string& pathA,
                           const std::string& pathB, double tolerance);

}  // namespace runner
