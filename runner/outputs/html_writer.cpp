#include "runner/outputs/html_writer.h"

#include <nlohmann/json.hpp>

#include "runner/outputs/base64_stream.h"
#include "runner/outputs/viewer_page.h"

namespace runner {
namespace {

// JSON for a <script> element: every '<' escaped, so that no text of the scene (names, warnings)
// can close the element or open another. In JSON a '<' only ever stands inside a string.
std::string ScriptSafeJson(const nlohmann::json& value) {
  const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '<') {
      out += "\\u003c";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

nlohmann::json ViewerInfo(const GltfWriter& rig) {
  const RigHeader& header = rig.Header();
  nlohmann::json warnings = nlohmann::json::array();
  for (const FrameWarning& warning : rig.Warnings()) {
    warnings.push_back(
        {{"frame", warning.frame ? nlohmann::json(*warning.frame) : nlohmann::json()},
         {"message", warning.message}});
  }
  const nlohmann::json info = {{"scene", header.sceneName},
                               {"plugin",
                                {{"name", header.pluginName},
                                 {"version", header.pluginVersion},
                                 {"file", header.pluginFile}}},
                               {"warnings", warnings},
                               {"generator", "zelvar-rig " ZELVAR_VERSION}};
  return info;
}

bool WriteViewerPage(const GltfWriter& rig, std::ostream& out) {
  const nlohmann::json info = ViewerInfo(rig);
  out << kViewerPageHead << "<script id=\"rig-info\" type=\"application/json\">"
      << ScriptSafeJson(info)
      << "</script>\n<script id=\"rig-asset\" type=\"application/octet-stream\">";
  Base64Buffer base64(out);
  std::ostream encoder(&base64);
  const bool written = rig.WriteGlb(encoder);
  base64.Finish();
  out << "</script>" << kViewerPageTail;
  out.flush();
  return written && static_cast<bool>(out);
}

}  // namespace runner
