#pragma once
// Farm chunks of one run (JSON reports of zelvar-rig --frames A:B) joined into the report of the
// whole run, streaming: a chunk or two are read at a time, a few frames each.
#include <ostream>
#include <string>
#include <vector>

#include "runner/merge/merge_outcome.h"

namespace runner {

// Reads the chunks at `paths` (in any order) twice: first for their frames and what run they are
// of, then to write the merged report to `out`. The scene, the plug-in and the version must be
// the same in every chunk; the frames must leave no gap, and where chunks overlap their vertebrae
// must agree to the bit. The setup and teardown logs are the first chunk's; the warnings are
// joined (MergeWarnings). On anything but kMerged, what was written to `out` is incomplete.
MergeOutcome MergeReportChunks(const std::vector<std::string>& paths, std::ostream& out);

}  // namespace runner
