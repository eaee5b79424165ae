#include "runner/help_format.h"

#include <sstream>

namespace runner {

std::string WrapText(const std::string& text, std::size_t width) {
  std::string wrapped;
  std::istringstream lines(text);
  std::string line;
  bool firstLine = true;
  while (std::getline(lines, line)) {
    if (!firstLine) {
      wrapped += '\n';
    }
    firstLine = false;
    std::istringstream words(line);
    std::string word;
    std::size_t used = 0;
    while (words >> word) {
      if (used > 0 && used + 1 + word.size() > width) {
        wrapped += '\n';
        used = 0;
      } else if (used > 0) {
        wrapped += ' ';
        ++used;
      }
      wrapped += word;
      used += word.size();
    }
  }
  return wrapped;
}

std::string WrappedHelpFormatter::make_description(const CLI::App* app) const {
  const std::string description = app->get_description();
  return description.empty() ? "" : WrapText(description, kHelpWidth) + "\n";
}

// The description column starts at the column width; CLI11 indents each line break to it.
std::string WrappedHelpFormatter::make_option_desc(const CLI::Option* option) const {
  return WrapText(CLI::Formatter::make_option_desc(option), kHelpWidth - get_column_width());
}

}  // namespace runner
