#pragma once
// A report read on a thread of its own, its frames handed over one at a time, so that two
// reports are compared side by side with a few frames of each in memory, however long they are.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "runner/compare/report_reading.h"

namespace runner {

class ReportStream {
 public:
  // Starts reading the report at `path`.
  explicit ReportStream(std::string path);
  // Stops the reading, if it has not ended, and waits for its thread.
  ~ReportStream();
  ReportStream(const ReportStream&) = delete;
  ReportStream& operator=(const ReportStream&) = delete;

  // The next frame into `frame`; false at the end of the frames, or where the reading failed.
  bool Next(FrameReport& frame);
  // Once Next gave false: the report's metadata (its frames empty), or why it cannot be read.
  const ReportReadResult& Result();

 private:
  // Frames read ahead of the comparison: enough to keep both threads busy.
  static constexpr std::size_t kFramesAhead = 8;

  std::string path_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<FrameReport> frames_;
  bool ended_ = false;
  bool stopping_ = false;
  ReportReadResult result_;
  std::thread reader_;
};

}  // namespace runner
