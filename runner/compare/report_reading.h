#pragma once
// Reads back a JSON report that zelvar-rig wrote (--json): every frame's vertebrae and log, and
// the rest of the document (the scene, the plug-in, ...) as metadata. Numbers read back to the
// very doubles that were written; null, a value that was not finite, reads as NaN. What no
// report holds is refused, not guessed at: a key given twice, a whole number out of its range, a
// number too small for a double.
#include <functional>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runner/rig_report.h"

namespace runner {

struct StoredReport {
  // Each frame's number, vertebrae (name, percentage, position, quaternion, rotationDegrees,
  // scaling, written) and log; nothing else of FrameReport is stored in a report.
  std::vector<FrameReport> frames;
  // The document's other scalars by their path ("scene", "plugin.name", "version"), each as its
  // JSON text; the logs and warnings outside the frames, likewise ("setupLog", "warnings").
  std::map<std::string, std::string> metadata;
};

struct ReportReadResult {
  std::optional<StoredReport> report;
  std::string error;  // why there is none, naming the file
};

// The path that names standard input.
inline constexpr const char* kStandardInput = "-";

// The report at `path` as messages name it: "<stdin>" for standard input.
std::string ReportName(const std::string& path);

// Reads the report at `path`, a frame at a time: only the frames' records are kept, not the
// whole document.
ReportReadResult ReadReportFile(const std::string& path);

// Reads the report that `in` holds, named `name` in the error, handing each frame to `onFrame` as
// ReadReportFrames does.
ReportReadResult ReadReportStream(std::istream& in, const std::string& name,
                                  const std::function<bool(FrameReport&&)>& onFrame);

// Reads the report at `path` (kStandardInput: standard input), handing each frame to `onFrame` as
// soon as it is read; the report of the result then holds the metadata alone. `onFrame` gives false
// to stop the reading (the result is then an error).
ReportReadResult ReadReportFrames(const std::string& path,
                                  const std::function<bool(FrameReport&&)>& onFrame);

}  // namespace runner
