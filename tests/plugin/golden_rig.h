#pragma once
// One fixed rig evaluated under three groups of settings, reported as text: the blob's bytes, each
// vertebra's transform (every double as its bits in hex) and the log lines of each evaluation.
// The 32-bit and the 64-bit builds of the same release must give the same text.
#include <string>
#include <vector>

namespace rig {

// The report of the golden rig run through the plug-in library at `libraryPath`, one line per
// entry. Empty when the library does not load.
std::vector<std::string> GoldenRigResults(const std::string& libraryPath);

// The lines of a golden file, without its comment lines (those starting with '#').
std::vector<std::string> ReadGoldenFile(const std::string& path);

}  // namespace rig
