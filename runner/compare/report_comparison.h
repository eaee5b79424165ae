#pragma once
// Compares two reports of zelvar-rig number by number: every vertebra's percentage, position,
// quaternion, Euler angles and scaling in every frame, and whether its operator wrote it.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runner/compare/command_line_values.h"
#include "runner/compare/report_reading.h"

namespace runner {

struct CompareOptions {
  // Two numbers agree when they differ by at most this much; 0 asks for the same bits (a null,
  // a value that was not finite, agrees only with a null).
  double tolerance = 0.0;
  // How many of the first differences are kept: ten, enough to see a pattern, few to read.
  std::size_t differencesShown = 10;
  // When set, only these frames of each report are compared; the others are read and passed by,
  // so that a chunk of a farm run can be checked against the whole run.
  std::optional<FrameSpan> frames;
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

// Compares two reports frame by frame as they are read, so that neither is kept whole.
class ReportComparer {
 public:
  // `first` and `second` name the reports in the notes and the trouble.
  ReportComparer(const CompareOptions& options, std::string first = "A", std::string second = "B");

  // Compares the next frame of each report; false once they cannot be compared (their frame
  // numbers or vertebrae differ), after which nothing more need be given.
  bool Frames(const FrameReport& a, const FrameReport& b);
  // A frame of one report (the first, or else the second) beyond the other's last.
  void Unmatched(bool ofFirst, const FrameReport& frame);
  // The comparison, with notes on what differs in the reports' metadata (their frames unread).
  ReportComparison Finish(const StoredReport& a, const StoredReport& b);

 private:
  struct Extent {
    std::size_t count = 0;
    int first = 0;
    int last = 0;
  };
  void Count(Extent& extent, int frame);
  void Vertebra(int frame, const VertebraPose& a, const VertebraPose& b);
  void Numbers(const char* key, const double* a, const double* b, std::size_t count);
  void Number(const char* key, const std::string& field, double a, double b);
  void Add(const char* key, const std::string& field, std::string a, std::string b, double amount,
           bool numeric);

  CompareOptions options_;
  std::string first_;
  std::string second_;
  ReportComparison comparison_;
  std::map<std::string, std::size_t> largestOfKey_;  // index into comparison_.largest
  Extent extents_[2];
  std::size_t logsDiffering_ = 0;
  int firstLogDiffering_ = 0;
  int frame_ = 0;                          // of the vertebra being compared
  const std::string* vertebra_ = nullptr;  // its name
};

// Two whole reports compared (ReportComparer over their frames).
ReportComparison CompareReports(const StoredReport& a, const StoredReport& b,
                                const CompareOptions& options, const std::string& first = "A",
                                const std::string& second = "B");

}  // namespace runner
