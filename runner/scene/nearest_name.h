#pragma once
// "Did you mean": the known name nearest to a misspelt one.
#include <string>
#include <vector>

namespace runner {

// The number of single-character insertions, deletions, substitutions and swaps of two
// neighbouring characters that turn `a` into `b`, ignoring case (each character edited once).
std::size_t EditDistance(const std::string& a, const std::string& b);

// Of `known`, the name nearest to `name` by EditDistance, when it is near enough to be a
// misspelling (at most a third of the longer name's characters differ, and at least one is the
// same); empty otherwise. Ties go to the first.
std::string NearestName(const std::string& name, const std::vector<std::string>& known);

}  // namespace runner
