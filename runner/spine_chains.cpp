#include "runner/spine_chains.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace runner {

std::vector<std::vector<std::size_t>> ChainsOf(const std::vector<VertebraPose>& vertebrae) {
  std::vector<std::vector<std::size_t>> chains;
  std::map<std::string, std::size_t> chainOfBlob;
  for (std::size_t i = 0; i < vertebrae.size(); ++i) {
    if (!vertebrae[i].written) {
      continue;
    }
    const auto [entry, added] = chainOfBlob.emplace(vertebrae[i].chain, chains.size());
    if (added) {
      chains.emplace_back();
    }
    chains[entry->second].push_back(i);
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
