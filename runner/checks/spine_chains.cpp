#include "runner/checks/spine_chains.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace runner {
namespace {

// The order along a chain: by place, vertebrae without a finite place last.
bool Before(const VertebraPose& a, const VertebraPose& b) {
  const double pa = a.percentage;
  const double pb = b.percentage;
  if (!std::isfinite(pb)) {
    return std::isfinite(pa);
  }
  return std::isfinite(pa) && pa < pb;
}

// The order a stable sort by Before gives: by Before, and of two alike the first in the frame.
bool Ahead(std::size_t a, std::size_t b, const std::vector<VertebraPose>& vertebrae) {
  if (Before(vertebrae[a], vertebrae[b])) {
    return true;
  }
  return !Before(vertebrae[b], vertebrae[a]) && a < b;
}

// Puts `chain` in that order by insertion: one pass when it is in order already, and a few moves
// when a few vertebrae passed each other. A chain much out of order is sorted instead.
void Reorder(std::vector<std::size_t>& chain, const std::vector<VertebraPose>& vertebrae) {
  auto ahead = [&](std::size_t a, std::size_t b) { return Ahead(a, b, vertebrae); };
  std::size_t movesLeft = 4 * chain.size();
  for (std::size_t k = 1; k < chain.size(); ++k) {
    const std::size_t moving = chain[k];
    std::size_t at = k;
    for (; at > 0 && ahead(moving, chain[at - 1]); --at) {
      if (movesLeft-- == 0) {
        // Ahead is a total order, so that any sort gives the one order the stable sort gives.
        chain[at] = moving;
        std::sort(chain.begin(), chain.end(), ahead);
        return;
      }
      chain[at] = chain[at - 1];
    }
    chain[at] = moving;
  }
}

}  // namespace

std::vector<std::vector<std::size_t>> ChainsOf(const std::vector<VertebraPose>& vertebrae) {
  std::vector<std::vector<std::size_t>> chains;
  for (std::size_t i = 0; i < vertebrae.size(); ++i) {
    if (!vertebrae[i].written) {
      continue;
    }
    // A rig has one chain or a few, and a chain's vertebrae mostly follow each other, so the
    // search starts at the last chain found.
    const std::string& name = vertebrae[i].chain;
    auto chain = std::find_if(chains.rbegin(), chains.rend(),
                              [&](const auto& c) { return vertebrae[c.front()].chain == name; });
    if (chain == chains.rend()) {
      chains.emplace_back().push_back(i);
    } else {
      chain->push_back(i);
    }
  }
  for (std::vector<std::size_t>& chain : chains) {
    std::stable_sort(chain.begin(), chain.end(), [&](std::size_t a, std::size_t b) {
      return Before(vertebrae[a], vertebrae[b]);
    });
  }
  return chains;
}

bool ChainTracker::SameGrouping(const std::vector<VertebraPose>& vertebrae) {
  bool same = chainNames_.size() == vertebrae.size();
  chainNames_.resize(vertebrae.size());
  written_.resize(vertebrae.size());
  // Only names that changed are copied, so that a steady rig copies none.
  for (std::size_t i = 0; i < vertebrae.size(); ++i) {
    const VertebraPose& pose = vertebrae[i];
    if (written_[i] != static_cast<char>(pose.written)) {
      written_[i] = pose.written;
      same = false;
    }
    // A vertebra not written belongs to no chain, whatever its blob.
    if (pose.written && AssignIfChanged(chainNames_[i], pose.chain)) {
      same = false;
    }
  }
  return same;
}

const std::vector<std::vector<std::size_t>>& ChainTracker::Of(
    const std::vector<VertebraPose>& vertebrae) {
  if (!SameGrouping(vertebrae)) {
    chains_ = ChainsOf(vertebrae);
    return chains_;
  }
  // The same vertebrae in each chain as before: only their order along it may have changed.
  for (std::vector<std::size_t>& chain : chains_) {
    Reorder(chain, vertebrae);
  }
  return chains_;
}

}  // namespace runner
