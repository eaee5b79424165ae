#pragma once
// Farm chunks of one run as CSV (zelvar-rig --frames A:B --csv) joined into the CSV of the whole
// run, streaming a frame's rows at a time.
#include <ostream>
#include <string>
#include <vector>

#include "runner/merge/merge_outcome.h"

namespace runner {

// Reads the chunks at `paths` (in any order) twice, as MergeReportChunks does, and writes the
// merged CSV to `out`. The headings must be the same; the frames must leave no gap; where chunks
// overlap their rows must agree (the rotation angles as rotations, see below). A CSV names no
// scene or plug-in, so chunks of other runs are told apart only by their vertebrae.
//
// The rotation angles are the table's Euler filter, which carries each vertebra's angles from
// frame to frame, and a chunk's filter starts afresh at its first frame: a later chunk's angles
// are moved by the whole turns (or to the other equivalent triple) that continue the frame before
// it, as the whole run's filter would have them, and written as the CSV writer writes them;
// every other field is copied byte for byte.
MergeOutcome MergeCsvChunks(const std::vector<std::string>& paths, std::ostream& out);

}  // namespace runner
