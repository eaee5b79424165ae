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

TableWriter::TableWriter(std::ostream& out) : out_(out) {}

void TableWriter::Begin(const RigHeader& header) {
  out_ << "scene " << header.sceneName << ", plug-in " << header.pluginName << " "
       << header.pluginVersion << " (" << header.pluginFile << ")\n";
  WriteLog("setup log", header.setupLog, out_);
}

void TableWriter::Frame(const FrameReport& frame) {
  // The chain is the same in every frame, so the first frame sets the width of the name column.
  if (nameWidth_ == 0) {
    nameWidth_ = 10;
    for (const VertebraPose& pose : frame.vertebrae) {
      nameWidth_ = std::max(nameWidth_, pose.name.size() + 2);
    }
  }
  const char* headings[] = {"place %", "position x", "y",         "z", "rotation x",
                            "y",       "z (deg)",    "scaling x", "y", "z"};
  out_ << "\nframe " << frame.frame << "\n";
  out_ << NameColumn("vertebra", nameWidth_);
  for (const char* heading : headings) {
    out_ << Column(heading, kNumberWidth);
  }
  out_ << "\n";
  const std::vector<Vector3> rotations = eulerFilter_.Filter(frame);
  for (std::size_t i = 0; i < frame.vertebrae.size(); ++i) {
    const VertebraPose& pose = frame.vertebrae[i];
    // A vertebra not written in this frame has no place.
    out_ << NameColumn(pose.name, nameWidth_)
         << Column(pose.written ? TableNumber(pose.percentage) : "-", kNumberWidth);
    for (const Vector3* vector : {&pose.position, &rotations[i], &pose.scaling}) {
      for (double component : *vector) {
        out_ << Column(TableNumber(component), kNumberWidth);
      }
    }
    out_ << (pose.written ? "" : "  (not written)") << "\n";
  }
  WriteLog("log", frame.log, out_);
}

void TableWriter::End(const RigEnding& ending) {
  if (!ending.teardownLog.empty()) {
    out_ << "\n";
  }
  WriteLog("teardown log", ending.teardownLog, out_);
}

void WriteTable(const RigReport& report, std::ostream& out) {
  TableWriter writer(out);
  Replay(report, writer);
}

}  // namespace runner
