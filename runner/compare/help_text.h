#pragma once
// The --help of zelvar-compare and zelvar-merge wrapped to a terminal's 80 columns.
#include <cstddef>
#include <string>

namespace runner {

// `text` with every line longer than `width` columns broken at spaces. A broken option line goes
// on under its description (the column after the run of spaces that follows the option's name);
// other lines under their own indent. A word longer than the room is left whole.
std::string WrapHelp(const std::string& text, std::size_t width = 80);

}  // namespace runner
