#pragma once
// The plain numbers the plug-in hands the host, and the release this library is built as.
#include "spine/release.h"

namespace plugin {

// The time argument of every host call: the largest double, which the host takes as the current
// time.
constexpr double kCurrentTime = 1.7976931348623157e308;

// Severity of every log message the plug-in writes.
constexpr int kLogSeverity = 16;

// The arithmetic and the registered version of this library, fixed by its build target
// (ZELVAR_RELEASE is V1_7 for ZelvarSpline, V1_5 for Zelvar).
constexpr spine::Release kRelease = spine::Release::ZELVAR_RELEASE;
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = kRelease == spine::Release::V1_7 ? 7 : 5;

}  // namespace plugin
