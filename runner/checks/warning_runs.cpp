#include "runner/checks/warning_runs.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace runner {
namespace {

std::string KeyOf(const HeldFinding& finding) {
  return finding.lead + '\n' + finding.runText;
}

}  // namespace

RigWarning HeldWarning(int frame, double amount, const std::string& lead,
                       const std::string& frameText, std::string runText) {
  return {lead + ", frame " + std::to_string(frame) + ": " + frameText,
          HeldFinding{frame, amount, lead, std::move(runText)}};
}

std::string RunMessage(const HeldFinding& finding, int first, int last, double amount) {
  // One decimal, as the findings give their degrees.
  char worst[48];
  std::snprintf(worst, sizeof worst, "up to %.1f", amount);
  std::string text = finding.runText;
  if (const std::size_t at = text.find("{}"); at != std::string::npos) {
    text.replace(at, 2, worst);
  }
  return finding.lead + ", frames " + std::to_string(first) + " to " + std::to_string(last) + ": " +
         text;
}

std::optional<std::size_t> WarningRuns::Continue(const RigWarning& warning, std::string& message) {
  if (!warning.IsHeld()) {
    return std::nullopt;
  }
  const HeldFinding& finding = warning.held;
  const auto found = runs_.find(KeyOf(finding));
  if (found == runs_.end() || static_cast<long long>(found->second.last) + 1 != finding.frame) {
    return std::nullopt;
  }
  Run& run = found->second;
  run.last = finding.frame;
  run.worst = std::max(run.worst, finding.amount);
  message = RunMessage(finding, run.first, run.last, run.worst);
  return run.index;
}

void WarningRuns::Opened(const RigWarning& warning, std::size_t index) {
  if (warning.IsHeld()) {
    const HeldFinding& finding = warning.held;
    runs_[KeyOf(finding)] = Run{index, finding.frame, finding.frame, finding.amount};
  }
}

bool ListWarning(std::vector<RigWarning>& list, WarningRuns& runs, const RigWarning& warning,
                 std::size_t most) {
  std::string message;
  if (const std::optional<std::size_t> into = runs.Continue(warning, message)) {
    list[*into].message = std::move(message);
    return true;
  }
  if (list.size() >= most) {
    return false;
  }
  runs.Opened(warning, list.size());
  list.push_back(warning);
  return true;
}

}  // namespace runner
