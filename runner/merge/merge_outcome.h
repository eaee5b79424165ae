#pragma once
// What a merge of farm chunks came to, for zelvar-merge to tell and to exit with.
#include <cstddef>
#include <string>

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

}  // namespace runner
