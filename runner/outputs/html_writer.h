#pragma once
// The rig as one self-contained HTML page that plays it in a browser, offline: the viewer (three.js
// and its script) with the rig's glTF asset and warnings embedded.
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "runner/outputs/gltf_writer.h"

namespace runner {

// What the page shows of the run `rig` has kept besides the asset: the scene's name, the
// plug-in, and the warnings with their frames.
nlohmann::json ViewerInfo(const GltfWriter& rig);

// Writes the page of the run `rig` has kept. False when the stream fails or the asset is too large.
bool WriteViewerPage(const GltfWriter& rig, std::ostream& out);

}  // namespace runner
