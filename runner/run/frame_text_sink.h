#pragma once
// A text writer moved off the run's path: each frame is copied into a queue, its text is made on
// threads of their own, and the texts are written out in frame order. What is written is the
// same as when the writer is handed the frames directly.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "runner/frame_text_writer.h"
#include "runner/rig_sink.h"

namespace runner {

class FrameTextSink : public RigSink {
 public:
  // Makes the texts on `threads` threads (at least 1), holding at most `depth` frames not yet
  // written (at least two per thread): the run waits while the queue is full, so that memory
  // stays bounded however fast frames come.
  FrameTextSink(FrameTextWriter& writer, int threads, std::size_t depth = 32);
  // Ends the threads; frames not yet written are dropped (a run stopped before End).
  ~FrameTextSink() override;
  FrameTextSink(const FrameTextSink&) = delete;
  FrameTextSink& operator=(const FrameTextSink&) = delete;

  // Writes the header on the calling thread, then starts the threads.
  void Begin(const RigHeader& header) override;
  // Copies the frame into the queue and takes it through Follow; waits while the queue is full.
  void Frame(const FrameReport& frame) override;
  // Waits until every frame's text is written, ends the threads and writes the ending on the
  // calling thread: when End returns, the writer has written everything.
  void End(const RigEnding& ending) override;

 private:
  struct Slot {
    FrameReport frame;
    FrameCarry carried;
    bool first = false;
    bool made = false;  // its text is made and not yet written
    std::string text;
  };
  void MakeTexts();
  // Writes the made texts that are next in order, unless another thread is writing.
  void WriteMade(std::unique_lock<std::mutex>& lock);
  void Stop();

  FrameTextWriter& writer_;
  int threadCount_;
  std::vector<Slot> slots_;  // a ring; a slot's storage is reused by later frames
  std::size_t queued_ = 0;   // frames copied in, ever
  std::size_t taken_ = 0;    // frames taken by a thread to make their text, ever
  std::size_t written_ = 0;  // frames whose text was written out, ever
  std::size_t batch_;        // frames queued before a thread is woken
  std::size_t idle_ = 0;     // threads waiting for frames
  bool writing_ = false;
  bool stopping_ = false;
  bool runWaits_ = false;  // the run waits for room in the queue, or for the last texts
  std::mutex mutex_;
  std::condition_variable work_;  // frames are queued, or the threads are to end
  std::condition_variable room_;  // texts were written
  std::vector<std::thread> threads_;
};

}  // namespace runner
