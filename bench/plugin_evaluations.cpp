// The helix rig of plugin_bench evaluated a given number of times inside one function, for
// instruction counts that the machine's load does not change:
//
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='MeasuredEvaluations*'
//     build/default/bench/plugin_evaluations ZelvarSpline 32 100
//
// (one command line).
//
// The collected instructions over the count are one evaluation's, the first evaluation (the
// operators' Init, the curve's arc-length table) left out.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/host.h"
#include "tests/plugin/spine_rig.h"

namespace {

std::string LibraryPath(const std::string& name) {
#ifdef ZELVARSPLINE_LIBRARY
  if (name == "ZelvarSpline") {
    return ZELVARSPLINE_LIBRARY;
  }
#endif
#ifdef ZELVAR_LIBRARY
  if (name == "Zelvar") {
    return ZELVAR_LIBRARY;
  }
#endif
  return name;  // a library by its path
}

}  // namespace

// Not inlined, so that callgrind can collect exactly its calls.
[[gnu::noinline]] int MeasuredEvaluations(host::Host& host, int count) {
  int evaluated = 0;
  for (int i = 0; i < count; ++i) {
    evaluated += host.Evaluate().evaluated;
  }
  return evaluated;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s ZelvarSpline|Zelvar|LIBRARY VERTEBRAE EVALUATIONS\n", argv[0]);
    return 1;
  }
  host::HostOptions options;
  options.recordWrites = false;
  host::Host host(options);
  if (!host.LoadPlugin(LibraryPath(argv[1])).ok) {
    std::fprintf(stderr, "%s does not load\n", argv[1]);
    return 1;
  }
  // As plugin_bench's rig: its rest length set, the automatic twist off.
  rig::SpineScene spine =
      rig::BuildSpineScene(host.GetScene(), std::atoi(argv[2]), rig::ShapedSettings());
  rig::WiredSpine wired = rig::WireSpine(host, spine);
  wired.spline->SetParameterValue("InitLength", XSI::CValue(14.5));
  spine.settings->SetValue("AutomaticTwist", XSI::CValue(false));
  host.Evaluate();
  const int evaluated = MeasuredEvaluations(host, std::atoi(argv[3]));
  std::printf("%d updates\n", evaluated);
  return 0;
}
