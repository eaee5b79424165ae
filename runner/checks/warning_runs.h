#pragma once
// Folds a finding that holds over consecutive frames into one warning that gives its frame range
// and its worst amount, so that a run of frames warns once and not on every frame.
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "runner/rig_report.h"

namespace runner {

// A held finding of `frame`: its message is lead + ", frame F: " + frameText.
RigWarning HeldWarning(int frame, double amount, const std::string& lead,
                       const std::string& frameText, std::string runText);

// The message of a held finding over the frames `first` to `last` with the worst `amount`.
std::string RunMessage(const HeldFinding& finding, int first, int last, double amount);

// Keeps, per held finding, the list entry that tells its latest run of frames. Warnings that are
// not held findings, and findings of frames that do not follow the run's last, start new entries.
class WarningRuns {
 public:
  // When `warning` is a held finding of the frame after its run's last, folds it into that run
  // and gives the run's entry (its index in the caller's list) and the entry's new message.
  std::optional<std::size_t> Continue(const RigWarning& warning, std::string& message);
  // Notes that `warning` was listed as a new entry at `index`, so that later frames can continue
  // it; warnings that are not held findings are passed over.
  void Opened(const RigWarning& warning, std::size_t index);

 private:
  struct Run {
    std::size_t index;
    int first;
    int last;
    double worst;
  };
  std::unordered_map<std::string, Run> runs_;  // by lead and runText
};

// Lists `warning` in `list` through `runs`: folded into the run it continues, else appended while
// the list holds fewer than `most`. Returns false when it was neither (the list is full).
bool ListWarning(std::vector<RigWarning>& list, WarningRuns& runs, const RigWarning& warning,
                 std::size_t most);

}  // namespace runner
