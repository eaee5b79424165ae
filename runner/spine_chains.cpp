#include "runner/spine_chains.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace runner {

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
      const double pa = vertebrae[a].percentage;
      const double pb = vertebrae[b].percentage;
      if (!std::isfinite(pb)) {
        return std::isfinite(pa);
      }
      return std::isfinite(pa) && pa < pb;
    });
  }
  return chains;
}

}  // namespace runner
