#include "runner/table_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace runner {
namespace {

void WriteLog(const char* heading, const std::vector<LogLine>& lines, std::ostream& out) {
  if (lines.empty()) {
    return;
  }
  out << heading << "\n";
  for (const LogLine& line : lines) {
    out << "  [" << line.severity << "] " << line.message << "\n";
  }
}

std::string Column(const std::string& text, std::size_t width) {
  return text.size() >= width ? text + " " : std::string(width - text.size(), ' ') + text;
}

std::string NameColumn(const std::string& text, std::size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

constexpr std::size_t kNumberWidth = 12;

}  // namespace

std::string TableNumber(double value) {
  if (std::isnan(value)) {
    return "nan";
  }
  if (std::isinf(value)) {
    return value > 0 ? "inf" : "-inf";
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  const std::string printed = text;
  // A value that rounds to zero prints without its sign, so that tables compare across builds.
  return printed.find_first_not_of("-0.") == std::string::npos ? printed.substr(printed[0] == '-')
                                                               : printed;
}

void WriteTable(const RigReport& report, std::ostream& out) {
  out << "scene " << report.sceneName << ", plug-in " << report.pluginName << " "
      << report.pluginVersion << " (" << report.pluginFile << ")\n";
  WriteLog("setup log", report.setupLog, out);
  std::size_t nameWidth = 10;
  for (const FrameReport& frame : report.frames) {
    for (const VertebraPose& pose : frame.vertebrae) {
      nameWidth = std::max(nameWidth, pose.name.size() + 2);
    }
  }
  const char* headings[] = {"place %", "position x", "y",         "z", "rotation x",
                            "y",       "z (deg)",    "scaling x", "y", "z"};
  for (const FrameReport& frame : report.frames) {
    out << "\nframe " << frame.frame << "\n";
    out << NameColumn("vertebra", nameWidth);
    for (const char* heading : headings) {
      out << Column(heading, kNumberWidth);
    }
    out << "\n";
    for (const VertebraPose& pose : frame.vertebrae) {
      out << NameColumn(pose.name, nameWidth) << Column(TableNumber(pose.percentage), kNumberWidth);
      for (const Vector3* vector : {&pose.position, &pose.rotationDegrees, &pose.scaling}) {
        for (double component : *vector) {
          out << Column(TableNumber(component), kNumberWidth);
        }
      }
      out << (pose.written ? "" : "  (not written)") << "\n";
    }
    WriteLog("log", frame.log, out);
  }
  if (!report.teardownLog.empty()) {
    out << "\n";
  }
  WriteLog("teardown log", report.teardownLog, out);
}

}  // namespace runner
