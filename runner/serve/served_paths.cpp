#include "runner/serve/served_paths.h"

#include <string>

namespace runner {

ServedPath RouteOf(std::string_view method, std::string_view path) {
  if (method != "GET" && method != "HEAD") {
    return ServedPath::kNotFound;
  }
  if (path == "/") {
    return ServedPath::kPage;
  }
  if (path == "/rig/state") {
    return ServedPath::kState;
  }
  if (path == "/rig/asset.glb") {
    return ServedPath::kAsset;
  }
  return ServedPath::kNotFound;
}

bool IsOwnHost(std::string_view host, int port) {
  const std::string suffix = ":" + std::to_string(port);
  return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}

}  // namespace runner
