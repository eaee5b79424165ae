#include "runner/compare/help_text.h"

namespace runner {
namespace {

// Where a line's continuation starts: under the description of an option line ("  --x TEXT   The
// ..."), else under the line's own indent.
std::size_t ContinuationIndent(const std::string& line, std::size_t width) {
  const std::size_t indent = line.find_first_not_of(' ');
  if (indent == std::string::npos) {
    return 0;
  }
  const std::size_t gap = line.find("  ", indent);
  if (gap != std::string::npos) {
    const std::size_t description = line.find_first_not_of(' ', gap);
    if (description != std::string::npos && description < width / 2) {
      return description;
    }
  }
  return indent;
}

void AppendWrapped(const std::string& line, std::size_t width, std::string& out) {
  if (line.size() <= width) {
    out += line;
    return;
  }
  const std::string margin(ContinuationIndent(line, width), ' ');
  std::size_t start = 0;
  std::string current;
  // The line's own indent and option name stay as they are; words are taken one at a time.
  while (start < line.size()) {
    std::size_t end = line.find(' ', start);
    if (end == std::string::npos) {
      end = line.size();
    }
    const std::string word = line.substr(start, end - start);
    const bool lineStart = current.empty() || current == margin;
    // A word that fits no line is left where it is, whole.
    if (!lineStart && current.size() + word.size() > width &&
        margin.size() + word.size() <= width) {
      while (!current.empty() && current.back() == ' ') {
        current.pop_back();
      }
      out += current + "\n";
      current = margin;
      if (word.empty()) {
        start = end + 1;
        continue;
      }
    }
    current += word;
    if (end < line.size()) {
      current += ' ';
    }
    start = end + 1;
  }
  while (!current.empty() && current.back() == ' ') {
    current.pop_back();
  }
  out += current;
}

}  // namespace

std::string WrapHelp(const std::string& text, std::size_t width) {
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t stop = end == std::string::npos ? text.size() : end;
    AppendWrapped(text.substr(start, stop - start), width, out);
    if (end == std::string::npos) {
      break;
    }
    out += '\n';
    start = end + 1;
  }
  return out;
}

}  // namespace runner
