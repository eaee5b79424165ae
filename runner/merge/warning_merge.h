#pragma once
// The warnings of farm chunks joined into the list the whole run gives: what every chunk repeats
// (the scene building's warnings before the frames', the unread settings after them) once, the
// frames' warnings chunk by chunk, and a held finding told over a run of frames ("lead, frames
// A to B: ... up to N ...") that goes on across a chunk's end joined into one run.
#include <string>
#include <vector>

namespace runner {

// `chunks` holds each chunk's warnings, the chunks in the order of their frames.
std::vector<std::string> MergeWarnings(const std::vector<std::vector<std::string>>& chunks);

}  // namespace runner
