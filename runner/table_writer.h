#pragma once
// The runner's text report: per frame one row per vertebra (its place along the curve, position,
// rotation as Euler degrees, scaling), then the log.
#include <ostream>
#include <string>

#include "runner/rig_report.h"

namespace runner {

// A number as the table prints it: fixed, six decimals, "-0.000000" printed as "0.000000", and
// "nan", "inf" or "-inf" for values that are not finite.
std::string TableNumber(double value);

// Writes the whole report: a heading, the setup log, each frame's table and log, the teardown
// log. Warnings are not part of it (the runner prints them to the error stream).
void WriteTable(const RigReport& report, std::ostream& out);

}  // namespace runner
