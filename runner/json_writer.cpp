#include "runner/json_writer.h"

#include <nlohmann/json.hpp>
#include <sstream>

namespace runner {
namespace {

using nlohmann::json;

json LogJson(const std::vector<LogLine>& lines) {
  json array = json::array();
  for (const LogLine& line : lines) {
    array.push_back({{"severity", line.severity}, {"message", line.message}});
  }
  return array;
}

json VertebraJson(const VertebraPose& pose) {
  return {{"name", pose.name},           {"percentage", pose.percentage},
          {"position", pose.position},   {"rotationDegrees", pose.rotationDegrees},
          {"quaternion", pose.rotation}, {"scaling", pose.scaling},
          {"written", pose.written}};
}

// `value` as JSON indented by two spaces a level, starting at `level`. Invalid UTF-8 in a log
// message (a plug-in may log anything) is replaced, not a failure.
std::string Indented(const json& value, int level) {
  const std::string text = value.dump(2, ' ', false, json::error_handler_t::replace);
  const std::string margin(static_cast<std::size_t>(2 * level), ' ');
  std::string out;
  out.reserve(text.size() + 64);
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    out.append(text, start, end + 1 - start);
    out += margin;
  }
  out.append(text, start, std::string::npos);
  return out;
}

}  // namespace

// The document's keys are written in sorted order, as a whole document would dump them:
// frames, plugin, scene, setupLog, teardownLog, warnings. Everything but the frames and the
// ending is known at the start, so the frames stream out first and the rest waits in `head_`.
JsonWriter::JsonWriter(std::ostream& out) : out_(out) {}

void JsonWriter::Begin(const RigHeader& header) {
  const json plugin = {
      {"name", header.pluginName}, {"version", header.pluginVersion}, {"file", header.pluginFile}};
  head_ = ",\n  \"plugin\": " + Indented(plugin, 1) +
          ",\n  \"scene\": " + Indented(header.sceneName, 1) +
          ",\n  \"setupLog\": " + Indented(LogJson(header.setupLog), 1);
  out_ << "{\n  \"frames\": [";
  frames_ = 0;
}

void JsonWriter::Frame(const FrameReport& frame) {
  json vertebrae = json::array();
  for (const VertebraPose& pose : frame.vertebrae) {
    vertebrae.push_back(VertebraJson(pose));
  }
  const json document = {
      {"frame", frame.frame}, {"vertebrae", vertebrae}, {"log", LogJson(frame.log)}};
  out_ << (frames_++ == 0 ? "\n    " : ",\n    ") << Indented(document, 2);
}

void JsonWriter::End(const RigEnding& ending) {
  json warnings = json::array();
  for (const RigWarning& warning : ending.warnings) {
    warnings.push_back(warning.message);
  }
  out_ << (frames_ == 0 ? "]" : "\n  ]") << head_
       << ",\n  \"teardownLog\": " << Indented(LogJson(ending.teardownLog), 1)
       << ",\n  \"warnings\": " << Indented(warnings, 1) << "\n}\n";
}

std::string RigReportJson(const RigReport& report) {
  std::ostringstream out;
  JsonWriter writer(out);
  Replay(report, writer);
  return out.str();
}

}  // namespace runner
