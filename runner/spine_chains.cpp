#include "runner/spine_chains.h"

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

// Whether `chain` is in the order a stable sort by Before gives its vertebrae, which it holds in
// some order: each is not before the one ahead of it, and of two alike the one ahead comes first
// in the frame.
bool InOrder(const std::vector<std::size_t>& chain, const std::vector<VertebraPose>& vertebrae) {
  for (std::size_t k = 1; k < chain.size(); ++k) {
    const VertebraPose& ahead = vertebrae[chain[k - 1]];
    const VertebraPose& next = vertebrae[chain[k]];
    if (Before(next, ahead) || (!Before(ahead, next) && chain[k] < chain[k - 1])) {
      return false;
    }
  }
  return true;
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
    if (pose.written && chainNames_[i] != pose.chain) {
      chainNames_[i] = pose.chain;
      same = false;
    }
  }
  return same;
}

const std::vector<std::vector<std::size_t>>& ChainTracker::Of(
    const std::vector<VertebraPose>& vertebrae) {
  const bool sameGrouping = SameGrouping(vertebrae);
  if (!sameGrouping || !std::all_of(chains_.begin(), chains_.end(),
                                    [&](const auto& chain) { return InOrder(chain, vertebrae); })) {
    chains_ = ChainsOf(vertebrae);
  }
  return chains_;
}

}  // namespace runner
