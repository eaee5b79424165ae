#pragma once
// The --help layout of the command lines: CLI11's, with every description wrapped to 80 columns,
// as a terminal and a man page show it.
#include <cstddef>
#include <string>

#include <CLI/CLI.hpp>

namespace runner {

// The width --help keeps within.
inline constexpr std::size_t kHelpWidth = 80;

// `text` broken into lines of at most `width` characters at spaces (a word longer than `width`
// stays whole on its own line); its own line breaks are kept.
std::string WrapText(const std::string& text, std::size_t width);

// CLI11's formatter, wrapping the program's description and each option's to kHelpWidth. The
// footer is printed as it is written: keep its lines within kHelpWidth.
class WrappedHelpFormatter : public CLI::Formatter {
 public:
  std::string make_description(const CLI::App* app) const override;
  std::string make_option_desc(const CLI::Option* option) const override;
};

}  // namespace runner
