#pragma once
// The values that zelvar-compare and zelvar-merge take on their command lines, read strictly:
// decimal text only, the whole of it, nothing rounded away without a word.
#include <optional>
#include <string>

namespace runner {

// A tolerance: a finite decimal number of at least 0 ("1e-9", "0.001"). Empty, with `error`
// saying why, for anything else: empty text, hexadecimal, trailing characters, a number too small
// or too large for a double (which would silently become 0 or infinity).
std::optional<double> ParseTolerance(const std::string& text, std::string& error);

// The frames A to B, both included, from "A:B" with A <= B, each a decimal whole number that fits
// a frame number. Empty, with `error` saying why, for anything else.
struct FrameSpan {
  int first = 0;
  int last = 0;
  bool Holds(int frame) const { return first <= frame && frame <= last; }
};
std::optional<FrameSpan> ParseFrameSpan(const std::string& text, std::string& error);

}  // namespace runner
