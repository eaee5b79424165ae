#include "runner/merge/warning_merge.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace runner {
namespace {

// A warning told over a run of frames: lead + ", frames " + first + " to " + last + ": " + text,
// where text holds the run's worst amount as "up to N".
struct FrameRun {
  std::string lead;
  long long first = 0;
  long long last = 0;
  std::string before;  // the text up to the worst amount's number
  std::string worst;   // that number, as written
  std::string after;   // the text after it
};

// Reads a whole number at `at` of `text`, moving `at` past it.
std::optional<long long> WholeAt(const std::string& text, std::size_t& at) {
  const std::size_t start = at;
  if (at < text.size() && text[at] == '-') {
    ++at;
  }
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    ++at;
  }
  if (at == start || text[at - 1] == '-' || at - start > 12) {
    return std::nullopt;
  }
  return std::atoll(text.substr(start, at - start).c_str());
}

std::optional<FrameRun> ReadRun(const std::string& message) {
  static const std::string kFrames = ", frames ";
  for (std::size_t mark = message.find(kFrames); mark != std::string::npos;
       mark = message.find(kFrames, mark + 1)) {
    std::size_t at = mark + kFrames.size();
    const std::optional<long long> first = WholeAt(message, at);
    if (!first || message.compare(at, 4, " to ") != 0) {
      continue;
    }
    at += 4;
    const std::optional<long long> last = WholeAt(message, at);
    if (!last || message.compare(at, 2, ": ") != 0) {
      continue;
    }
    const std::string text = message.substr(at + 2);
    const std::size_t upTo = text.find("up to ");
    if (upTo == std::string::npos) {
      continue;
    }
    const std::size_t number = upTo + 6;
    const std::size_t end = text.find_first_not_of("-0123456789.", number);
    FrameRun run{message.substr(0, mark),
                 *first,
                 *last,
                 text.substr(0, number),
                 text.substr(number, end - number),
                 end == std::string::npos ? std::string() : text.substr(end)};
    return run;
  }
  return std::nullopt;
}

std::string RunMessage(const FrameRun& run) {
  return run.lead + ", frames " + std::to_string(run.first) + " to " + std::to_string(run.last) +
         ": " + run.before + run.worst + run.after;
}

// The number of leading (or, with `fromEnd`, trailing) warnings that every chunk has alike, no
// more than any chunk holds beyond `taken`.
std::size_t Shared(const std::vector<std::vector<std::string>>& chunks, bool fromEnd,
                   std::size_t taken) {
  std::size_t count = 0;
  for (;; ++count) {
    const std::string* common = nullptr;
    for (const std::vector<std::string>& chunk : chunks) {
      if (count + taken >= chunk.size()) {
        return count;
      }
      const std::string& warning = fromEnd ? chunk[chunk.size() - 1 - count] : chunk[count];
      if (common != nullptr && *common != warning) {
        return count;
      }
      common = &warning;
    }
  }
}

}  // namespace

std::vector<std::string> MergeWarnings(const std::vector<std::vector<std::string>>& chunks) {
  if (chunks.empty()) {
    return {};
  }
  const std::size_t leading = chunks.size() == 1 ? chunks[0].size() : Shared(chunks, false, 0);
  const std::size_t trailing = chunks.size() == 1 ? 0 : Shared(chunks, true, leading);
  std::vector<std::string> merged(chunks[0].begin(),
                                  chunks[0].begin() + static_cast<long>(leading));
  // The runs listed so far, by their lead and text without the worst amount.
  std::unordered_map<std::string, std::pair<std::size_t, FrameRun>> runs;
  std::unordered_set<std::string> seen;
  for (const std::vector<std::string>& chunk : chunks) {
    for (std::size_t i = leading; i + trailing < chunk.size(); ++i) {
      const std::string& warning = chunk[i];
      if (!seen.insert(warning).second) {
        continue;  // told by an earlier chunk of the same frames
      }
      const std::optional<FrameRun> run = ReadRun(warning);
      if (!run) {
        merged.push_back(warning);
        continue;
      }
      const std::string key = run->lead + '\n' + run->before + '\n' + run->after;
      const auto found = runs.find(key);
      // A run that starts within or just after a listed one goes on from it.
      if (found != runs.end() && run->first >= found->second.second.first &&
          run->first <= found->second.second.last + 1) {
        FrameRun& kept = found->second.second;
        kept.last = std::max(kept.last, run->last);
        if (std::strtod(run->worst.c_str(), nullptr) > std::strtod(kept.worst.c_str(), nullptr)) {
          kept.worst = run->worst;
        }
        merged[found->second.first] = RunMessage(kept);
        continue;
      }
      runs[key] = {merged.size(), *run};
      merged.push_back(warning);
    }
  }
  merged.insert(merged.end(), chunks[0].end() - static_cast<long>(trailing), chunks[0].end());
  return merged;
}

}  // namespace runner
