#include "runner/compare/file_comparison.h"

#include "runner/compare/report_stream.h"

namespace runner {

FileComparison CompareReportFiles(const std::string& pathA, const std::string& pathB,
                                  const CompareOptions& options) {
  ReportStream first(pathA);
  ReportStream second(pathB);
  ReportComparer comparer(options, pathA, pathB);
  FrameReport frameA;
  FrameReport frameB;
  bool moreA = first.Next(frameA);
  bool moreB = second.Next(frameB);
  bool comparable = true;
  for (; moreA && moreB && comparable; moreA = first.Next(frameA), moreB = second.Next(frameB)) {
    comparable = comparer.Frames(frameA, frameB);
  }
  for (; comparable && moreA; moreA = first.Next(frameA)) {
    comparer.Unmatched(true, frameA);
  }
  for (; comparable && moreB; moreB = second.Next(frameB)) {
    comparer.Unmatched(false, frameB);
  }
  FileComparison result;
  if (!comparable) {
    // The frames or vertebrae differ: that is the trouble, whatever follows in the files.
    result.comparison = comparer.Finish({}, {});
    return result;
  }
  // A report that cannot be read is the trouble to name, even where the other is longer.
  for (ReportStream* stream : {&first, &second}) {
    if (!stream->Result().report) {
      result.error = stream->Result().error;
      return result;
    }
  }
  result.comparison = comparer.Finish(*first.Result().report, *second.Result().report);
  return result;
}

}  // namespace runner
