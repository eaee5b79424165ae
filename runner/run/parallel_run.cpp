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

// The frames of one chunk, measured by one rig, waiting to be taken in order.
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
};

class ParallelRun {
 public:
  ParallelRun(const SceneDescription& scene, const std::string& sceneName,
              const RunOptions& options, long long frameCount, int jobs)
      : scene_(scene),
        sceneName_(sceneName),
        options_(options),
        chunkCount_((frameCount + kFramesPerChunk - 1) / kFramesPerChunk),
        window_(static_cast<long long>(jobs) * kChunksPerJob),
        slots_(static_cast<std::size_t>(window_)),
        rigs_(static_cast<std::size_t>(jobs)),
        starts_(static_cast<std::size_t>(jobs)) {
    for (int job = 0; job < jobs; ++job) {
      threads_.emplace_back([this, job] { Work(job); });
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
  void Release(Chunk& chunk) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      chunk.ready = false;
      ++released_;
    }
    free_.notify_all();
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
        WaitFor(free_, lock,
                [&] { return stopping_ || next_ >= chunkCount_ || next_ < released_ + window_; });
        if (stopping_ || next_ >= chunkCount_) {
          return;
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

  const SceneDescription& scene_;
  const std::string& sceneName_;
  const RunOptions& options_;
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
  long long released_ = 0;  // chunks taken and released, in order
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
                            const RunOptions& options, RigSink& sink) {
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
  for (long long index = 0; index < run.ChunkCount() && alone == nullptr; ++index) {
    Chunk& chunk = run.Wait(index);
    if (!chunk.exact) {
      // A rig starting here could not know its state: one rig evaluates the frames before from
      // the first, and goes on alone in frame order.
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
    run.Release(chunk);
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
    }
    finisher = alone.get();
  }
  run.Stop();
  const RigEnding ending = finisher->Finish(checks, run.OtherRigs(finisher));
  if (!finisher->PluginFault().empty()) {
    EndOnPluginThrow(outcome, "unloading the plug-in: " + finisher->PluginFault());
    return outcome;
  }
  outcome.warningCount = finisher->WarningCount(checks);
  sink.End(ending);
  return outcome;
}

}  // namespace runner
