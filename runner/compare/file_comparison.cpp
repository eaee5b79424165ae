#include "runner/compare/file_comparison.h"

#include "runner/compare/report_stream.h"

namespace runner {

FileComparison CompareReportFiles(const std::string& pathA, const std::string& pathB,
                                  const CompareOptions& options) {
  ReportStream first(pathA);
  ReportStream second(pathB);
  ReportComparer comparer(options, ReportName(pathA), ReportName(pathB));
  // The next frame of `stream` that is compared: with --frames, the next within them.
  auto next = [&](ReportStream& stream, FrameReport& frame) {
    while (stream.Next(frame)) {
      if (!options.frames || options.frames->Holds(frame.frame)) {
        return true;
      }
    }
    return false;
  };
  FrameReport frameA;
  FrameReport frameB;
  bool moreA = next(first, frameA);
  bool moreB = next(second, frameB);
  bool comparable = true;
  for (; moreA && moreB && comparable; moreA = next(first, frameA), moreB = next(second, frameB)) {
    comparable = comparer.Frames(frameA, frameB);
  }
  for (; comparable && moreA; moreA = next(first, frameA)) {
    comparer.Unmatched(true, frameA);
  }
  for (; comparable && moreB; moreB = next(second, frameB)) {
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
  if (options.frames && result.comparison.trouble.empty() && result.comparison.frames == 0) {
    // Nothing compared is no agreement.
    result.comparison.trouble = "neither report holds a frame from " +
                                std::to_string(options.frames->first) + " to " +
                                std::to_string(options.frames->last);
  }
  return result;
}

}  // namespace runner
