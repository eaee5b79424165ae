#include "runner/serve/served_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using runner::ServedPath;

// Only the three paths, whole and exactly, by GET or HEAD; anything near them is not found.
TEST(ServedPaths, OnlyThePageAndItsDataAreServed) {
  struct Case {
    const char* method;
    const char* path;
    ServedPath served;
  };
  const Case cases[] = {
      {"GET", "/", ServedPath::kPage},
      {"HEAD", "/", ServedPath::kPage},
      {"GET", "/rig/state", ServedPath::kState},
      {"GET", "/rig/asset.glb", ServedPath::kAsset},
      {"POST", "/", ServedPath::kNotFound},
      {"PUT", "/rig/state", ServedPath::kNotFound},
      {"get", "/", ServedPath::kNotFound},
      {"GET", "", ServedPath::kNotFound},
      {"GET", "//", ServedPath::kNotFound},
      {"GET", "/../", ServedPath::kNotFound},
      {"GET", "/..", ServedPath::kNotFound},
      {"GET", "/../../etc/passwd", ServedPath::kNotFound},
      {"GET", "/index.html", ServedPath::kNotFound},
      {"GET", "/rig", ServedPath::kNotFound},
      {"GET", "/rig/", ServedPath::kNotFound},
      {"GET", "/rig/state/", ServedPath::kNotFound},
      {"GET", "/rig/stateX", ServedPath::kNotFound},
      {"GET", "/rig/asset.glb/..", ServedPath::kNotFound},
      {"GET", "/rig/../rig/state", ServedPath::kNotFound},
      {"GET", "/RIG/STATE", ServedPath::kNotFound},
      {"GET", "/rig/state?x", ServedPath::kNotFound},
      {"GET", "rig/state", ServedPath::kNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runner::RouteOf(c.method, c.path), c.served) << c.method << " \"" << c.path << "\"";
  }
}

// The Host header must name this server, port included: a name rebound to 127.0.0.1 is refused.
TEST(ServedPaths, OnlyRequestsForThisServerAreAnswered) {
  struct Case {
    std::string host;
    bool own;
  };
  const Case cases[] = {
      {"127.0.0.1:8123", true},
      {"localhost:8123", true},
      {"LOCALHOST:8123", true},
      {"LocalHost:8123", true},
      {std::string("127.0.0.1:8123\0", 15), false},
      {"127.0.0.1:8123 ", false},
      {"127.0.0.1:08123", false},
      {"127.0.0.1", false},
      {"localhost", false},
      {"127.0.0.1:81234", false},
      {"127.0.0.1:812", false},
      {"rebound.example:8123", false},
      {"127.0.0.1.rebound.example:8123", false},
      {"", false},
      {"[::1]:8123", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runner::IsOwnHost(c.host, 8123), c.own) << '"' << c.host << '"';
  }
}

}  // namespace
