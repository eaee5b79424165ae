#pragma once
// A run's frames evaluated on several threads, each with a rig of its own (a host, the scene and
// the plug-in loaded), and taken in frame order on the calling thread: the checks that compare
// consecutive frames, the folding of held warnings and every sink see the frames as one rig
// evaluating them in turn would give them, so every output is the same as with one job.
#include <string>

#include "runner/rig_sink.h"
#include "runner/run/rig_run.h"
#include "runner/scene/scene_description.h"

namespace runner {

// The frames one thread evaluates in a row: the frame before each such chunk costs a rig that
// did not evaluate it only the setting of its keyed values.
inline constexpr int kFramesPerChunk = 8;
// Chunks in flight per job: evaluated and waiting for the frames before them to be taken. A
// run's memory holds at most jobs * kChunksPerJob * kFramesPerChunk frames, however long it is.
inline constexpr int kChunksPerJob = 3;

// The most threads a run asks for: more than a machine's cores only adds rigs (a choice).
inline constexpr int kMostJobs = 256;

// As RunRig, on `options.jobs` threads (at least 2).
RunOutcome RunRigInParallel(const SceneDescription& scene, const std::string& sceneName,
                            const RunOptions& options, RigSink& sink);

// The cores this process may run on (its affinity), at least 1: what --jobs 0 asks for.
int AvailableCores();

}  // namespace runner
