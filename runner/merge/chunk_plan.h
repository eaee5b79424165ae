#pragma once
// The order of farm chunks and what each adds: chunks sorted by their first frame must cover
// their frames without a gap; where one starts before the previous ends, the frames they share
// are checked to agree and taken from the earlier.
#include <cstddef>
#include <string>
#include <vector>

namespace runner {

struct ChunkFrames {
  std::string path;
  std::size_t given = 0;  // its place on the command line
  long long first = 0;
  long long last = 0;
  std::size_t count = 0;
};

// Follows one chunk's frames as they are read: they must come one after another.
class ChunkFrameCounter {
 public:
  explicit ChunkFrameCounter(std::string path) { frames_.path = std::move(path); }
  // Counts `frame`; false, with `error` set, when it does not follow the frame before.
  bool Count(int frame, std::string& error);
  // The chunk's frames; false, with `error` set, when it has none.
  bool Finish(ChunkFrames& frames, std::string& error) const;

 private:
  ChunkFrames frames_;
};

// Sorts `chunks` by their first frame; empty when they cover their frames without a gap, else
// why not, naming the frames missing and the chunks around them.
std::string PlanChunks(std::vector<ChunkFrames>& chunks);

}  // namespace runner
