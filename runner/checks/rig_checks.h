#pragma once
// Checks of a rig as its commands built it, before the first frame: mistakes that would otherwise
// pass silently. Each command must have made a complete operator (every port connected to an
// object of the kind its role needs, every parameter present, joined to the scene graph); no two
// operators may write one output; every blob a vertebra reads must be written or filled; and an
// operator parameter given outside its range is named with the value the host uses instead.
#include <string>
#include <vector>

#include "host/host.h"
#include "runner/rig_report.h"
#include "runner/scene/animated_value.h"
#include "runner/scene/scene_description.h"

namespace runner {

// One command of the scene as it ran: the operators created while it ran, in creation order.
struct CommandRun {
  const CommandDescription* command = nullptr;
  std::vector<host::ItemHandle> made;
};

// The rig's warnings, each naming the command (its place in the file and its name), the argument
// by index with what it names, and what that argument must name. Commands the runner does not
// know the operator of are left out. Warnings that differ only in the command are given once,
// with the number of commands alike.
std::vector<RigWarning> CheckRig(const host::Host& host, const std::vector<CommandRun>& runs);

// A warning when the host keeps the operator parameter `name` of `op` within its defined range
// instead of the value given, with both values; for a keyed value, at the first frame of `frames`
// where it leaves the range. `what` names the command that made the operator.
std::vector<RigWarning> CheckParameterRange(const std::string& what, const host::Operator& op,
                                            const std::string& name, const AnimatedParameter& value,
                                            const FrameRange& frames);

// The warning for `given` set on the parameter `name` of `definition`, naming the value the host
// uses instead; empty when the value is within the range. `what` names who set it.
std::string RangeWarning(const std::string& what, const host::ParameterDefinition& definition,
                         const std::string& name, const XSI::CValue& given);

}  // namespace runner
