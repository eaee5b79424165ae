#include "runner/run/in_order_checks.h"

#include <algorithm>

namespace runner {

void InOrderChecks::Check(FrameReport& frame, const FrameFindings& findings) {
  std::vector<RigWarning>& warnings = frame.warnings;
  warnings.clear();
  // What the evaluation found, in this order: cycles of ports, keyed values the host could not
  // take, parameters the plug-in read and a property set lacks.
  for (const std::string& name : findings.cyclic) {
    // Once per operator: a cycle of ports stays until the scene's wiring changes, and it cannot.
    if (reportedCycles_.insert(name).second) {
      warnings.push_back({"frame " + std::to_string(frame.frame) + ": operator " + name +
                          " was not evaluated: it lies on a cycle of ports"});
    }
  }
  warnings.insert(warnings.end(), findings.keyed.begin(), findings.keyed.end());
  for (const MissingRead& read : findings.missing) {
    const bool seen = std::any_of(
        missingReads_.begin(), missingReads_.end(), [&](const host::MissingParameterRead& known) {
          return known.set == read.set && known.parameter == read.parameter;
        });
    if (!seen) {
      missingReads_.push_back({read.set, read.parameter, 1});
      warnings.push_back(read.warning);
    }
  }
  for (const RigWarning& warning : warnings) {
    List(evaluationWarnings_, evaluationRuns_, warning);
  }

  const std::size_t checkStart = warnings.size();
  warnings.insert(warnings.end(), findings.curveScaling.begin(), findings.curveScaling.end());
  checker_.Check(frame, warnings);
  for (std::size_t i = checkStart; i < warnings.size(); ++i) {
    List(checkWarnings_, checkRuns_, warnings[i]);
  }
}

void InOrderChecks::List(std::vector<RigWarning>& list, WarningRuns& runs,
                         const RigWarning& warning) {
  if (!ListWarning(list, runs, warning, kMaxListedWarnings)) {
    ++unlistedWarnings_;
  }
}

std::vector<RigWarning> InOrderChecks::Listed() const {
  std::vector<RigWarning> listed = evaluationWarnings_;
  listed.insert(listed.end(), checkWarnings_.begin(), checkWarnings_.end());
  if (unlistedWarnings_ > 0) {
    listed.push_back({std::to_string(unlistedWarnings_) +
                      " more warnings of the frames are not listed: only the first " +
                      std::to_string(kMaxListedWarnings) +
                      " of the evaluations and of the checks are"});
  }
  return listed;
}

std::size_t InOrderChecks::Count() const {
  return evaluationWarnings_.size() + checkWarnings_.size() + unlistedWarnings_;
}

}  // namespace runner
