#include "runner/run/frame_text_sink.h"

#include <algorithm>

#include "runner/condition_wait.h"

namespace runner {

FrameTextSink::FrameTextSink(FrameTextWriter& writer, int threads, std::size_t depth)
    : writer_(writer),
      threadCount_(std::max(threads, 1)),
      slots_(std::max(depth, 2 * static_cast<std::size_t>(std::max(threads, 1)))),
      batch_(std::min<std::size_t>(8, slots_.size() / 2)) {}

FrameTextSink::~FrameTextSink() {
  Stop();
}

void FrameTextSink::Begin(const RigHeader& header) {
  Stop();  // a sink may hear a second run
  queued_ = taken_ = written_ = 0;
  stopping_ = false;
  writer_.Begin(header);
  for (int i = 0; i < threadCount_; ++i) {
    threads_.emplace_back([this] { MakeTexts(); });
  }
}

void FrameTextSink::Frame(const FrameReport& frame) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (queued_ - written_ == slots_.size()) {
    // Woken when a batch of slots is free, not for each.
    runWaits_ = true;
    work_.notify_all();
    WaitFor(room_, lock, [&] { return queued_ - written_ + batch_ <= slots_.size(); });
    runWaits_ = false;
  }
  Slot& slot = slots_[queued_ % slots_.size()];
  const bool first = queued_ == 0;
  lock.unlock();
  // The slot is this thread's until it is counted in: the others read only slots below queued_.
  slot.frame = frame;
  slot.first = first;
  writer_.Follow(slot.frame, slot.carried);
  lock.lock();
  ++queued_;
  // Waking a thread costs more than a small frame's text: a thread is woken once a batch waits,
  // one for each frame queued after, and a thread awake goes on to the next frame by itself.
  const bool wake = idle_ > 0 && queued_ - taken_ >= batch_;
  lock.unlock();
  if (wake) {
    work_.notify_one();
  }
}

void FrameTextSink::End(const RigEnding& ending) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    runWaits_ = true;
    work_.notify_all();  // the last frames, however few
    WaitFor(room_, lock, [&] { return written_ == queued_; });
    runWaits_ = false;
  }
  Stop();
  writer_.End(ending);
}

void FrameTextSink::MakeTexts() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    WaitFor(work_, lock, [&] { return taken_ < queued_ || stopping_; });
    --idle_;
    if (stopping_) {
      return;
    }
    Slot& slot = slots_[taken_++ % slots_.size()];
    lock.unlock();
    slot.text.clear();
    writer_.Format(slot.frame, slot.carried, slot.first, slot.text);
    lock.lock();
    slot.made = true;
    WriteMade(lock);
  }
}

void FrameTextSink::WriteMade(std::unique_lock<std::mutex>& lock) {
  if (writing_) {
    return;  // the thread writing takes this text too, when its turn comes
  }
  writing_ = true;
  while (written_ < queued_ && slots_[written_ % slots_.size()].made) {
    Slot& slot = slots_[written_ % slots_.size()];
    lock.unlock();
    writer_.Out() << slot.text;
    lock.lock();
    slot.made = false;
    ++written_;
    if (runWaits_ && (queued_ - written_ + batch_ <= slots_.size() || written_ == queued_)) {
      room_.notify_all();
    }
  }
  writing_ = false;
}

void FrameTextSink::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) {
    thread.join();
  }
  threads_.clear();
}

}  // namespace runner
