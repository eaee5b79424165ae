#pragma once
// The chains of a frame's vertebrae: a chain is the vertebrae whose operators read one blob, the
// table that one spline operator writes.
#include <cstddef>
#include <string>
#include <vector>

#include "runner/rig_report.h"

namespace runner {

// Indices into `vertebrae`, one list per chain in the order the chains first appear, each in
// order along its curve (by place; vertebrae without a finite place follow, in command order).
// Vertebrae not written in the frame belong to no chain.
std::vector<std::vector<std::size_t>> ChainsOf(const std::vector<VertebraPose>& vertebrae);

// ChainsOf frame after frame. From one frame to the next a rig's vertebrae mostly keep their
// chains and their order along them, so while the vertebrae are grouped alike the previous
// frame's chains are kept and put in order by insertion: a pass over them when none moved, a few
// moves when a few passed each other.
class ChainTracker {
 public:
  // ChainsOf(vertebrae), valid until the next call.
  const std::vector<std::vector<std::size_t>>& Of(const std::vector<VertebraPose>& vertebrae);

 private:
  // Whether `vertebrae` are grouped as the previous frame's were; makes them the ones kept.
  bool SameGrouping(const std::vector<VertebraPose>& vertebrae);

  std::vector<std::string> chainNames_;  // per vertebra of the previous frame
  std::vector<char> written_;
  std::vector<std::vector<std::size_t>> chains_;
};

}  // namespace runner
