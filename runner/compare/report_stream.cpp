#include "runner/compare/report_stream.h"

#include <utility>

namespace runner {

ReportStream::ReportStream(std::string path) : path_(std::move(path)) {
  reader_ = std::thread([this] {
    ReportReadResult result = ReadReportFrames(path_, [this](FrameReport&& frame) {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || frames_.size() < kFramesAhead; });
      if (stopping_) {
        return false;
      }
      frames_.push_back(std::move(frame));
      changed_.notify_all();
      return true;
    });
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = std::move(result);
    ended_ = true;
    changed_.notify_all();
  });
}

ReportStream::~ReportStream() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  reader_.join();
}

bool ReportStream::Next(FrameReport& frame) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return ended_ || !frames_.empty(); });
  if (frames_.empty()) {
    return false;
  }
  frame = std::move(frames_.front());
  frames_.pop_front();
  changed_.notify_all();
  return true;
}

const ReportReadResult& ReportStream::Result() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return ended_; });
  return result_;
}

}  // namespace runner
