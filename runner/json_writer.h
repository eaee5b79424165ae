#pragma once
// The runner's report as JSON, for pipelines: the same numbers as the table, at full precision.
#include <string>

#include "runner/rig_report.h"

namespace runner {

// The whole report as one JSON document (see the README for its layout). Numbers keep every
// digit of the double; a value that is not finite is written as null.
std::string RigReportJson(const RigReport& report);

}  // namespace runner
