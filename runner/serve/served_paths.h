#pragma once
// What the live viewer's server answers: three fixed paths, nothing else. A request's path is
// compared whole, never joined to a folder, so no request reaches the file system.
#include <string_view>

namespace runner {

enum class ServedPath {
  kPage,   // "/": the viewer page, built into the runner
  kState,  // "/rig/state": the latest run's version, error and warnings, as JSON
  kAsset,  // "/rig/asset.glb": the last good run's glTF asset
  kNotFound,
};

// The thing served at `path` (the request's path, without its query). Only GET (and HEAD,
// which the server answers as GET) is served.
ServedPath RouteOf(std::string_view method, std::string_view path);

// Whether a request's Host header names this server: 127.0.0.1 or localhost (in any case) at
// `port`, with no byte more. A page of another site whose name was pointed at 127.0.0.1 sends its
// own name, and is refused.
bool IsOwnHost(std::string_view host, int port);

}  // namespace runner
