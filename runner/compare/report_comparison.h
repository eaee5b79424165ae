#pragma once
// Compares two reports of zelvar-rig number by number: every vertebra's percentage, position,
// quaternion, Euler angles and scaling in every frame, and whether its operator wrote it.
#include <cstddef>
#include <string>
#include <vector>

#include "runner/compare/report_reading.h"

namespace runner {

struct CompareOptions {
  // Two numbers agree when they differ by at most this much; 0 asks for the same bits (a null,
  // a value that was not finite, agrees only with a null).
  double tolerance = 0.0;
  // How many of the first differences are kept: ten, enough to see a pattern, few to read.
  std::size_t differencesShown = 10;
};

// One value that differs, named by the report's own keys.
struct ValueDifference {
  int frame = 0;
  std::string vertebra;
  std::string key;    // "position"
  std::string field;  // "position[1]"
  std::string first;  // the two values as the reports write them
  std::string second;
  // How far apart they are; infinite when one is null, 0 for `written` and for zeros of other
  // signs.
  double amount = 0.0;
};

struct ReportComparison {
  // Not empty when the reports cannot be compared value by value: their frames or vertebrae
  // differ. It names the first frame or vertebra that does.
  std::string trouble;
  // What differs besides the numbers (the plug-in, the scene, the logs): said, not counted.
  std::vector<std::string> notes;
  std::size_t differenceCount = 0;
  std::vector<ValueDifference> firstDifferences;  // in the order of frames, vertebrae and keys
  std::vector<ValueDifference> largest;           // the largest per key, in the reports' order
  std::size_t frames = 0;
  std::size_t vertebrae = 0;  // in each frame, the most
};

// `first` and `second` name the reports in the notes and trouble.
ReportComparison CompareReports(const StoredReport& a, const StoredReport& b,
                                const CompareOptions& options, const std::string& first = "A",
                                const std::string& second = "B");

}  // namespace runner
