#include "runner/run/parallel_run.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runner/condition_wait.h"

namespace runner {
namespace {

// One text writer's texts of a chunk's frames, per frame.
struct ChunkText {
  std::vector<FrameCarry> carried;  // taken in frame order
  std::vector<std::string> text;    // once made
  std::vector<char> made;           // whether made and not yet written
};

// The frames of one chunk, measured by one rig, waiting to be taken in order; with text writers,
// it is kept until their texts of it are written.
struct Chunk {
  long long index = -1;  // the chunk of the run it holds, once ready
  bool ready = false;
  // Whether the rig could tell that its state before the chunk's first frame was the one a run
  // in frame order has there; if not, the chunk is not used.
  bool exact = true;
  int count = 0;
  int job = 0;  // whose rig measured it
  // The frame in which the plug-in threw, and what; the chunk's frames before it are whole.
  std::optional<int> faultFrame;
  std::string fault;
  std::vector<FrameReport> reports;
  std::vector<FrameFindings> findings;
  std::vector<ChunkText> texts;  // one per text writer of the run
};

int TextThreads(int jobs, int writers) {
  if (writers == 0) {
    return 0;
  }
  return std::clamp(AvailableCores() - jobs, 2, std::max(2, (jobs + 1) * writers));
}

class ParallelRun {
 public:
  ParallelRun(const SceneDescription& scene, const std::string& sceneName,
              const RunOptions& options, long long frameCount, int jobs)
      : scene_(scene),
        sceneName_(sceneName),
        options_(options),
        writers_(options.frameTexts.begin(), options.frameTexts.end()),
        textThreads_(TextThreads(jobs, static_cast<int>(writers_.size()))),
        textsAhead_(textThreads_ + jobs),
        frameCount_(frameCount),
        chunkCount_((frameCount + kFramesPerChunk - 1) / kFramesPerChunk),
        window_(static_cast<long long>(jobs) * kChunksPerJob),
        slots_(static_cast<std::size_t>(window_)),
        rigs_(static_cast<std::size_t>(jobs)),
        starts_(static_cast<std::size_t>(jobs)) {
    for (Chunk& chunk : slots_) {
      chunk.texts.resize(writers_.size());
      for (ChunkText& text : chunk.texts) {
        text.carried.resize(kFramesPerChunk);
        text.text.resize(kFramesPerChunk);
        text.made.resize(kFramesPerChunk);
      }
    }
    for (int job = 0; job < jobs; ++job) {
      threads_.emplace_back([this, job] { Work(job); });
    }
    // Text threads beside the rigs' threads, which make texts too when they wait: as many as
    // there are cores the rigs leave, at least 2 and at most one more than the jobs for each
    // writer (a choice: on a 1000-vertebra rig the JSON's and the CSV's texts cost about twice
    // the evaluation, and threads beyond the cores only contend for them and for the writes).
    for (int i = 0; i < textThreads_; ++i) {
      threads_.emplace_back([this] { MakeTexts(); });
    }
  }
  ~ParallelRun() { Stop(); }

  // Waits until every rig has started; the first failure, by job, when one did not.
  std::optional<RunOutcome> WaitForStarts() {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitFor(taken_, lock, [&] { return started_ == rigs_.size(); });
    for (std::size_t job = 0; job < rigs_.size(); ++job) {
      if (rigs_[job] == nullptr) {
        return starts_[job];
      }
    }
    return std::nullopt;
  }
  Rig& RigOf(int job) { return *rigs_[static_cast<std::size_t>(job)]; }
  long long ChunkCount() const { return chunkCount_; }

  // The chunk `index`, once measured; Release hands its room back.
  Chunk& Wait(long long index) {
    Chunk& chunk = slots_[static_cast<std::size_t>(index % window_)];
    std::unique_lock<std::mutex> lock(mutex_);
    WaitFor(taken_, lock, [&] { return chunk.ready && chunk.index == index; });
    return chunk;
  }
  // The chunk has been taken in order: without text writers its room is handed back; with, its
  // texts may be made, and its room is handed back once they are written.
  void Checked(Chunk& chunk) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++checked_;
      if (writers_.empty()) {
        chunk.ready = false;
        ++released_;
      }
    }
    free_.notify_all();
  }
  // Waits until the texts of every chunk taken in order are written.
  void WaitForTexts() {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitFor(taken_, lock, [&] { return released_ == checked_; });
  }

  // Ends the threads; the rigs stay, for Finish.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    free_.notify_all();
    for (std::thread& thread : threads_) {
      if (thread.joinable()) {
        thread.join();
      }
    }
  }

  std::vector<Rig*> OtherRigs(const Rig* except) const {
    std::vector<Rig*> others;
    for (const auto& rig : rigs_) {
      if (rig != nullptr && rig.get() != except) {
        others.push_back(rig.get());
      }
    }
    return others;
  }

 private:
  // One thread: starts a rig of its own (a host is used on the thread it was made on), then
  // measures the next chunk not yet taken, while the window has room for it.
  void Work(int job) {
    RunOutcome outcome;
    std::unique_ptr<Rig> rig = Rig::Start(scene_, sceneName_, options_, outcome);
    if (rig != nullptr && options_.prepareRig) {
      options_.prepareRig(*rig);
    }
    Rig* mine = rig.get();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      rigs_[static_cast<std::size_t>(job)] = std::move(rig);
      starts_[static_cast<std::size_t>(job)] = outcome;
      ++started_;
    }
    taken_.notify_all();
    if (mine == nullptr) {
      return;
    }
    const int firstFrame = mine->Header().firstFrame;
    const int lastFrame = mine->Header().lastFrame;
    // Each rig takes the next chunk that no rig has taken, so that a rig on a busier core takes
    // fewer; consecutive chunks taken by one rig need no catching up between them.
    for (;;) {
      long long index = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // The frames the run waits for go first; while the window is full, a text waiting to be
        // made hands a chunk's room back.
        const auto room = [&] { return next_ < chunkCount_ && next_ < released_ + window_; };
        WaitFor(free_, lock,
                [&] { return stopping_ || next_ >= chunkCount_ || room() || TextWaiting(); });
        if (stopping_) {
          return;
        }
        if (!room()) {
          if (next_ >= chunkCount_) {
            lock.unlock();
            MakeTexts();
            return;
          }
          MakeText(lock);
          continue;
        }
        index = next_++;
      }
      // The room of chunk index - window_, which has been released.
      Chunk& chunk = slots_[static_cast<std::size_t>(index % window_)];
      const long long first = firstFrame + index * kFramesPerChunk;
      chunk.count = static_cast<int>(std::min<long long>(kFramesPerChunk, lastFrame - first + 1));
      chunk.reports.resize(static_cast<std::size_t>(chunk.count));
      chunk.findings.resize(static_cast<std::size_t>(chunk.count));
      // A rig that evaluated the frame before goes on as a run in frame order would; another
      // catches up, and its chunk is used when what it measures cannot depend on what it missed.
      const bool follows = mine->Follows(static_cast<int>(first));
      // A plug-in that threw while the rig caught up threw in a frame another rig measures.
      chunk.exact =
          follows || (mine->Resume(static_cast<int>(first)) && mine->PluginFault().empty());
      chunk.faultFrame.reset();
      // A chunk that is not used is not measured further.
      for (int i = 0; i < chunk.count && chunk.exact; ++i) {
        const int frame = static_cast<int>(first + i);
        mine->Measure(frame, chunk.reports[static_cast<std::size_t>(i)],
                      chunk.findings[static_cast<std::size_t>(i)]);
        if (!mine->PluginFault().empty()) {
          chunk.faultFrame = frame;
          chunk.fault = mine->PluginFault();
          break;
        }
        if (i == 0 && !follows) {
          chunk.exact = mine->LastEvaluationWhole();
        }
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        chunk.index = index;
        chunk.job = job;
        chunk.ready = true;
      }
      taken_.notify_all();
      if (chunk.faultFrame) {
        return;  // a plug-in that threw is in a state no one knows: its rig takes no more
      }
    }
  }

  // A text thread: takes the chunks taken in order through the writers' Follow and makes their
  // texts, until the run stops or every chunk's texts are made.
  void MakeTexts() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      WaitFor(free_, lock, [&] { return stopping_ || TextWaiting() || TextsAllTaken(); });
      if (stopping_ || !TextWaiting()) {
        return;
      }
      MakeText(lock);
    }
  }

  // What a text thread does next for one writer: take a chunk through Follow (which must go in
  // frame order, one chunk at a time), or make the text of a frame followed.
  struct TextStep {
    std::size_t writer = 0;
    bool follow = false;
  };
  // The next step waiting: a Follow first, else the text of the earliest frame. A writer's texts
  // made ahead of those written are at most textsAhead_, so that their memory stays bounded.
  std::optional<TextStep> NextText() const {
    std::optional<TextStep> next;
    for (std::size_t writer = 0; writer < writers_.size(); ++writer) {
      const WriterTexts& texts = writers_[writer];
      if (!texts.following && texts.followed < checked_) {
        return TextStep{writer, true};
      }
      const long long followedFrames =
          std::min(frameCount_, texts.followed * static_cast<long long>(kFramesPerChunk));
      if (texts.taken < followedFrames && texts.taken < texts.written + textsAhead_ &&
          (!next || texts.taken < writers_[next->writer].taken)) {
        next = TextStep{writer, false};
      }
    }
    return next;
  }
  bool TextWaiting() const { return NextText().has_value(); }
  bool TextsAllTaken() const {
    return std::all_of(writers_.begin(), writers_.end(),
                       [&](const WriterTexts& texts) { return texts.taken == frameCount_; });
  }
  // The slot of the chunk that holds the run's frame `frame` (counted from 0), and its place in it.
  Chunk& ChunkOf(long long frame) {
    return slots_[static_cast<std::size_t>(frame / kFramesPerChunk % window_)];
  }
  static std::size_t InChunk(long long frame) {
    return static_cast<std::size_t>(frame % kFramesPerChunk);
  }

  // Takes the next step waiting (`lock` held on entry and on return, not while working), then
  // writes the texts made that are next in order.
  void MakeText(std::unique_lock<std::mutex>& lock) {
    const TextStep step = *NextText();
    WriterTexts& texts = writers_[step.writer];
    if (step.follow) {
      texts.following = true;
      Chunk& chunk = slots_[static_cast<std::size_t>(texts.followed % window_)];
      lock.unlock();
      std::vector<FrameCarry>& carried = chunk.texts[step.writer].carried;
      for (int i = 0; i < chunk.count; ++i) {
        const std::size_t frame = static_cast<std::size_t>(i);
        texts.writer->Follow(chunk.reports[frame], carried[frame]);
      }
      lock.lock();
      texts.following = false;
      ++texts.followed;
      free_.notify_all();  // its texts may be made
      return;
    }
    const long long frame = texts.taken++;
    ChunkText& chunkText = ChunkOf(frame).texts[step.writer];
    const FrameReport& report = ChunkOf(frame).reports[InChunk(frame)];
    std::string text;
    if (!texts.spare.empty()) {
      text = std::move(texts.spare.back());
      texts.spare.pop_back();
    }
    lock.unlock();
    text.clear();
    texts.writer->Format(report, chunkText.carried[InChunk(frame)], frame == 0, text);
    lock.lock();
    chunkText.text[InChunk(frame)] = std::move(text);
    chunkText.made[InChunk(frame)] = true;
    WriteMade(step.writer, lock);
  }

  // Writes the writer's texts made that are next in order, unless another thread is writing
  // them, and hands back the room of each chunk whose texts are all written. The texts ready are
  // taken at once and written without the lock, which the other threads take for every frame.
  void WriteMade(std::size_t writer, std::unique_lock<std::mutex>& lock) {
    WriterTexts& texts = writers_[writer];
    if (texts.writing) {
      return;  // the thread writing takes this text too, when its turn comes
    }
    texts.writing = true;
    std::vector<std::string> ready;
    for (;;) {
      for (long long frame = texts.written + static_cast<long long>(ready.size());
           frame < texts.taken; ++frame) {
        ChunkText& next = ChunkOf(frame).texts[writer];
        if (!next.made[InChunk(frame)]) {
          break;
        }
        ready.push_back(std::move(next.text[InChunk(frame)]));
        next.made[InChunk(frame)] = false;
      }
      if (ready.empty()) {
        break;
      }
      lock.unlock();
      for (const std::string& text : ready) {
        texts.writer->Out().write(text.data(), static_cast<std::streamsize>(text.size()));
      }
      lock.lock();
      texts.written += static_cast<long long>(ready.size());
      for (std::string& text : ready) {
        texts.spare.push_back(std::move(text));
      }
      ready.clear();
      ReleaseWritten();
    }
    texts.writing = false;
  }

  // Hands back, in order, the room of each chunk whose texts are all written.
  void ReleaseWritten() {
    long long written = frameCount_;
    for (const WriterTexts& texts : writers_) {
      written = std::min(written, texts.written);
    }
    const long long whole = written == frameCount_ ? chunkCount_ : written / kFramesPerChunk;
    if (whole <= released_) {
      return;
    }
    while (released_ < whole) {
      slots_[static_cast<std::size_t>(released_ % window_)].ready = false;
      ++released_;
    }
    free_.notify_all();
    taken_.notify_all();
  }

  // One text writer of the run and the progress of its texts, under the mutex.
  struct WriterTexts {
    explicit WriterTexts(FrameTextWriter* textWriter) : writer(textWriter) {}
    FrameTextWriter* writer;
    long long followed = 0;          // chunks taken through Follow, in order
    bool following = false;          // a thread is taking a chunk through Follow
    long long taken = 0;             // frames whose text a thread has taken to make
    long long written = 0;           // frames whose text is written, in order
    bool writing = false;            // a thread is writing texts
    std::vector<std::string> spare;  // texts written, kept for their room
  };

  const SceneDescription& scene_;
  const std::string& sceneName_;
  const RunOptions& options_;
  std::vector<WriterTexts> writers_;
  const int textThreads_;
  const long long textsAhead_;
  const long long frameCount_;
  const long long chunkCount_;
  const long long window_;
  std::vector<Chunk> slots_;
  std::vector<std::unique_ptr<Rig>> rigs_;  // per job; null when its start failed
  std::vector<RunOutcome> starts_;
  std::vector<std::thread> threads_;

  std::mutex mutex_;
  std::condition_variable taken_;  // a rig started or a chunk is ready
  std::condition_variable free_;   // a chunk's room was released, or the run stops
  std::size_t started_ = 0;
  long long next_ = 0;      // the next chunk no rig has taken
  long long checked_ = 0;   // chunks taken in order by the run
  long long released_ = 0;  // chunks taken in order and done with, whose room is handed back
  bool stopping_ = false;
};

}  // namespace

int AvailableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    return std::max(1, CPU_COUNT(&set));
  }
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

RunOutcome RunRigInParallel(const SceneDescription& scene, const std::string& sceneName,
                            const RunOptions& given, RigSink& sink) {
  // Each rig works out the rotation angles only where the sink or a text reads them, as one job's
  // rig does.
  bool anglesRead = sink.ReadsRotationAngles();
  for (const FrameTextWriter* writer : given.frameTexts) {
    anglesRead = anglesRead || writer->ReadsRotationAngles();
  }
  RunOptions options = given;
  options.prepareRig = [&given, anglesRead](Rig& rig) {
    if (given.prepareRig) {
      given.prepareRig(rig);
    }
    rig.SetRotationAnglesReported(anglesRead);
  };
  const FrameRange frames = options.frames.value_or(scene.frames);
  const long long frameCount = static_cast<long long>(frames.last) - frames.first + 1;
  const long long chunkCount = (frameCount + kFramesPerChunk - 1) / kFramesPerChunk;
  // More threads than chunks would only start rigs that have nothing to do.
  const int jobs = static_cast<int>(std::min<long long>(options.jobs, chunkCount));
  ParallelRun run(scene, sceneName, options, frameCount, jobs);
  if (std::optional<RunOutcome> failed = run.WaitForStarts()) {
    return *failed;
  }
  RunOutcome outcome;
  InOrderChecks checks;
  // The rig that measured the last frame ends the run: having evaluated, its operators were
  // initialised and are terminated on unloading, as those of a rig that evaluated every frame.
  Rig* finisher = &run.RigOf(0);
  std::unique_ptr<Rig> alone;  // the rig that goes on by itself, when one must
  const RigHeader& header = finisher->Header();
  sink.Begin(header);
  for (FrameTextWriter* writer : options.frameTexts) {
    writer->Begin(header);
  }
  for (long long index = 0; index < run.ChunkCount() && alone == nullptr; ++index) {
    Chunk& chunk = run.Wait(index);
    if (!chunk.exact) {
      // A rig starting here could not know its state: one rig evaluates the frames before from
      // the first, and goes on alone in frame order, writing the texts itself.
      run.WaitForTexts();
      run.Stop();
      const int frame = static_cast<int>(header.firstFrame + index * kFramesPerChunk);
      alone = Rig::Start(scene, sceneName, options, outcome);
      if (alone == nullptr) {
        return outcome;  // as the rigs before it started, only a lack of memory or files
      }
      if (options.prepareRig) {
        options.prepareRig(*alone);
      }
      if (!alone->CatchUp(frame)) {
        EndOnPluginThrow(outcome,
                         "before frame " + std::to_string(frame) + ": " + alone->PluginFault());
        return outcome;
      }
      outcome.aloneFrom = frame;
      break;
    }
    for (int i = 0; i < chunk.count; ++i) {
      if (options.stop != nullptr && options.stop->load()) {
        outcome.stopped = true;
        return outcome;
      }
      const int frame = static_cast<int>(header.firstFrame + index * kFramesPerChunk + i);
      // As a run on one thread: the frame the plug-in threw in ends the run, unreported.
      if (chunk.faultFrame && *chunk.faultFrame == frame) {
        EndOnPluginThrow(outcome, "frame " + std::to_string(frame) + ": " + chunk.fault);
        return outcome;
      }
      FrameReport& report = chunk.reports[static_cast<std::size_t>(i)];
      checks.Check(report, chunk.findings[static_cast<std::size_t>(i)]);
      sink.Frame(report);
    }
    finisher = &run.RigOf(chunk.job);
    run.Checked(chunk);
  }
  if (alone != nullptr) {
    FrameReport report;
    FrameFindings findings;
    for (long long frame = *outcome.aloneFrom; frame <= header.lastFrame; ++frame) {
      if (options.stop != nullptr && options.stop->load()) {
        outcome.stopped = true;
        return outcome;
      }
      alone->Measure(static_cast<int>(frame), report, findings);
      if (!alone->PluginFault().empty()) {
        EndOnPluginThrow(outcome, "frame " + std::to_string(frame) + ": " + alone->PluginFault());
        return outcome;
      }
      checks.Check(report, findings);
      sink.Frame(report);
      for (FrameTextWriter* writer : options.frameTexts) {
        writer->Frame(report);
      }
    }
    finisher = alone.get();
  }
  run.WaitForTexts();
  run.Stop();
  const RigEnding ending = finisher->Finish(checks, run.OtherRigs(finisher));
  if (!finisher->PluginFault().empty()) {
    EndOnPluginThrow(outcome, "unloading the plug-in: " + finisher->PluginFault());
    return outcome;
  }
  outcome.warningCount = finisher->WarningCount(checks);
  sink.End(ending);
  for (FrameTextWriter* writer : options.frameTexts) {
    writer->End(ending);
  }
  return outcome;
}

}  // namespace runner
