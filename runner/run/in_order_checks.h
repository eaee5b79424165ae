#pragma once
// The part of a run's checking that needs its frames in order: the flip checks compare a frame
// with the one before it, held warnings fold over consecutive frames, and a warning of a cycle or
// a missing parameter read is told once, in the first frame that has it. Frames evaluated by rigs
// on several threads pass through one InOrderChecks in frame order, so that their warnings are
// those of one rig evaluating every frame in turn.
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"
#include "runner/checks/spine_checks.h"
#include "runner/checks/warning_runs.h"
#include "runner/rig_report.h"

namespace runner {

// A parameter that a property set lacks and the plug-in read, with its warning.
struct MissingRead {
  std::string set;        // the property set's full name
  std::string parameter;  // the name asked for
  RigWarning warning;
};

// What one frame's evaluation found on its own, before the checks that follow the frames in
// order. A rig tells what is new to itself; InOrderChecks keeps what is new to the run.
struct FrameFindings {
  std::vector<std::string> cyclic;       // operators left out on a cycle of ports, in every frame
  std::vector<RigWarning> keyed;         // keyed values the host could not take in this frame
  std::vector<MissingRead> missing;      // missing reads this rig had not seen before this frame
  std::vector<RigWarning> curveScaling;  // curve objects read in this frame, scaled unevenly
};

class InOrderChecks {
 public:
  // So that a run's memory stays bounded however many frames warn, the ending lists this many
  // warnings of the evaluations, and as many of the checks, at most.
  static constexpr std::size_t kMaxListedWarnings = 1000;

  // Puts the warnings of `findings` that are new to the run, then those of the checks, into
  // `frame.warnings` (in that order), and keeps them for the ending. Frames come in frame order.
  void Check(FrameReport& frame, const FrameFindings& findings);
  // Adds a warning of the checks found after the last frame (listed as given, not folded).
  void AddAtEnd(RigWarning warning) { checkWarnings_.push_back(std::move(warning)); }
  // The missing reads of the run, in the order first read.
  const std::vector<host::MissingParameterRead>& MissingReads() const { return missingReads_; }
  // The warnings for the ending: what the evaluations found, then the checks, each in frame
  // order, and one that counts those not listed.
  std::vector<RigWarning> Listed() const;
  // How many warnings the frames have had, also those not listed.
  std::size_t Count() const;

 private:
  // Keeps `warning` in `list` for the ending, folded into the run of frames it continues, while
  // the list is short; else counts it.
  void List(std::vector<RigWarning>& list, WarningRuns& runs, const RigWarning& warning);

  std::vector<RigWarning> evaluationWarnings_;
  std::vector<RigWarning> checkWarnings_;
  WarningRuns evaluationRuns_;
  WarningRuns checkRuns_;
  std::size_t unlistedWarnings_ = 0;  // warnings of the frames past the listed ones
  std::set<std::string> reportedCycles_;
  std::vector<host::MissingParameterRead> missingReads_;
  SpineChecker checker_;
};

}  // namespace runner
