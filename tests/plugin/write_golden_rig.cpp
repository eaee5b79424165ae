// Writes the golden rig's results of one plug-in library to a file. Run through the build's
// `regenerate_plugin_golden` target, by the 64-bit build, only when a change of results is meant.
#include <fstream>
#include <iostream>

#include "tests/plugin/golden_rig.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " <plug-in library> <golden file>\n";
    return 2;
  }
  const std::vector<std::string> lines = rig::GoldenRigResults(argv[1]);
  if (lines.empty()) {
    std::cerr << "cannot load " << argv[1] << "\n";
    return 1;
  }
  std::ofstream file(argv[2]);
  file
      << "# Results of the Zelvar (1.5) plug-in on the golden rig of tests/plugin/golden_rig.cpp,\n"
         "# written by the 64-bit build; the 32-bit build must reproduce them bit for bit.\n"
         "# Regenerate: cmake --build <64-bit build dir> --target regenerate_plugin_golden\n";
  for (const std::string& line : lines) {
    file << line << "\n";
  }
  return file ? 0 : 1;
}
