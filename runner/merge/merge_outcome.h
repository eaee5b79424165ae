#pragma once
// What a merge of farm chunks came to, for zelvar-merge to tell and to exit with.
#include <cstddef>
#include <string>
#include <utility>

namespace runner {

struct MergeOutcome {
  enum class Kind {
    kMerged,     // the chunks were joined into one report
    kDisagree,   // chunks that share frames give other values there
    kImpossible  // a chunk cannot be read, or the chunks leave a gap or are of other runs
  };
  Kind kind = Kind::kImpossible;
  std::string error;    // for anything but kMerged: why, naming the chunks
  long long first = 0;  // the merged report's frames
  long long last = 0;
  std::size_t chunks = 0;
};

inline MergeOutcome MergeRefused(MergeOutcome::Kind kind, std::string error) {
  MergeOutcome outcome;
  outcome.kind = kind;
  outcome.error = std::move(error);
  return outcome;
}

// The chunks were joined: `chunks` of them into the frames `first` to `last`.
inline MergeOutcome MergeDone(long long first, long long last, std::size_t chunks) {
  MergeOutcome outcome;
  outcome.kind = MergeOutcome::Kind::kMerged;
  outcome.first = first;
  outcome.last = last;
  outcome.chunks = chunks;
  return outcome;
}

// The refusal of a frame of the chunk named `chunk` whose vertebrae are not those of the frame
// `earlierFrame` of the chunk named `earlier`, which it follows.
inline MergeOutcome OtherVertebraeRefused(const std::string& chunk, long long frame,
                                          const std::string& earlier, long long earlierFrame) {
  return MergeRefused(MergeOutcome::Kind::kImpossible, chunk + ": frame " + std::to_string(frame) +
                                                           " has other vertebrae than frame " +
                                                           std::to_string(earlierFrame) + " of " +
                                                           earlier);
}

}  // namespace runner
