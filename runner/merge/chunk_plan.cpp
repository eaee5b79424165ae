#include "runner/merge/chunk_plan.h"

#include <algorithm>

#include "runner/compare/report_reading.h"

namespace runner {

bool ChunkFrameCounter::Count(int frame, std::string& error) {
  if (frames_.count > 0 && frame != frames_.last + 1) {
    error = ReportName(frames_.path) + ": frame " + std::to_string(frame) + " follows frame " +
            std::to_string(frames_.last) + "; a chunk's frames follow one another";
    return false;
  }
  frames_.first = frames_.count == 0 ? frame : frames_.first;
  frames_.last = frame;
  ++frames_.count;
  return true;
}

bool ChunkFrameCounter::Finish(ChunkFrames& frames, std::string& error) const {
  if (frames_.count == 0) {
    error = ReportName(frames_.path) + ": it holds no frames";
    return false;
  }
  frames = frames_;
  return true;
}

std::string PlanChunks(std::vector<ChunkFrames>& chunks) {
  std::stable_sort(chunks.begin(), chunks.end(),
                   [](const ChunkFrames& a, const ChunkFrames& b) { return a.first < b.first; });
  long long covered = 0;
  const ChunkFrames* reaching = nullptr;  // the chunk whose frames reach furthest so far
  for (const ChunkFrames& chunk : chunks) {
    if (reaching != nullptr && chunk.first > covered + 1) {
      const long long from = covered + 1;
      const long long to = chunk.first - 1;
      return (from == to
                  ? "frame " + std::to_string(from) + " is"
                  : "frames " + std::to_string(from) + " to " + std::to_string(to) + " are") +
             " in no chunk: " + ReportName(reaching->path) + " ends at frame " +
             std::to_string(covered) + " and " + ReportName(chunk.path) + " starts at frame " +
             std::to_string(chunk.first);
    }
    if (reaching == nullptr || chunk.last > covered) {
      covered = chunk.last;
      reaching = &chunk;
    }
  }
  return {};
}

}  // namespace runner
