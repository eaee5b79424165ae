#include "runner/json_writer.h"

#include <nlohmann/json.hpp>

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

}  // namespace

std::string RigReportJson(const RigReport& report) {
  json frames = json::array();
  for (const FrameReport& frame : report.frames) {
    json vertebrae = json::array();
    for (const VertebraPose& pose : frame.vertebrae) {
      vertebrae.push_back(VertebraJson(pose));
    }
    frames.push_back(
        {{"frame", frame.frame}, {"vertebrae", vertebrae}, {"log", LogJson(frame.log)}});
  }
  json warnings = json::array();
  for (const RigWarning& warning : report.warnings) {
    warnings.push_back(warning.message);
  }
  const json document = {{"scene", report.sceneName},
                         {"plugin",
                          {{"name", report.pluginName},
                           {"version", report.pluginVersion},
                           {"file", report.pluginFile}}},
                         {"setupLog", LogJson(report.setupLog)},
                         {"frames", frames},
                         {"teardownLog", LogJson(report.teardownLog)},
                         {"warnings", warnings}};
  // Invalid UTF-8 in a log message (a plug-in may log anything) is replaced, not a failure.
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace runner
