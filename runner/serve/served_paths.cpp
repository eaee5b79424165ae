#include "runner/serve/served_paths.h"

#include <algorithm>
#include <cctype>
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
  // Host names are compared without regard to case, as DNS does; the port must be the same digits.
  std::string lower(host);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string suffix = ":" + std::to_string(port);
  return lower == "127.0.0.1" + suffix || lower == "localhost" + suffix;
}

}  // namespace runner
