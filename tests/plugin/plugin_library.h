#pragma once
// The plug-in libraries this build produced, for tests that run against each of them.
#include <ostream>
#include <string>
#include <vector>

#include "spine/release.h"

namespace rig {

struct PluginLibrary {
  std::string name;  // the library target: "ZelvarSpline" or "Zelvar"
  std::string path;  // the built file
  spine::Release release;
  int versionMinor;
};

// Every built library; the paths come from the build.
inline std::vector<PluginLibrary> BuiltPluginLibraries() {
  std::vector<PluginLibrary> libraries;
#ifdef ZELVAR_SPLINE_LIBRARY
  libraries.push_back({"ZelvarSpline", ZELVAR_SPLINE_LIBRARY, spine::Release::V1_7, 7});
#endif
#ifdef ZELVAR_LIBRARY
  libraries.push_back({"Zelvar", ZELVAR_LIBRARY, spine::Release::V1_5, 5});
#endif
  return libraries;
}

// Names the parameterised tests by library.
struct LibraryName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return info.param.name;
  }
};

inline std::ostream& operator<<(std::ostream& out, const PluginLibrary& library) {
  return out << library.name << " (" << library.path << ")";
}

}  // namespace rig
