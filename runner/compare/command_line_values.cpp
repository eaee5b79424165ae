#include "runner/compare/command_line_values.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace runner {
namespace {

// Whether `text` is a decimal number as a rigger writes one: digits, a point, an exponent, a
// leading minus; no hexadecimal, no "inf" or "nan", no spaces.
bool IsDecimal(const std::string& text) {
  bool digit = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c != '.' && c != 'e' && c != 'E' && c != '-' && c != '+') {
      return false;
    }
  }
  return digit;
}

// Whether every digit of the number's significand is 0, so that reading it as 0 loses nothing.
bool WrittenAsZero(const std::string& text) {
  for (char c : text) {
    if (c == 'e' || c == 'E') {
      break;
    }
    if (c >= '1' && c <= '9') {
      return false;
    }
  }
  return true;
}

std::optional<int> ParseWhole(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const std::from_chars_result read = std::from_chars(text.data(), end, value);
  if (text.empty() || read.ec != std::errc() || read.ptr != end) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<double> ParseTolerance(const std::string& text, std::string& error) {
  const std::string given = "\"" + text + "\"";
  double value = 0.0;
  const char* end = text.data() + text.size();
  const std::from_chars_result read = std::from_chars(text.data(), end, value);
  if (!IsDecimal(text) || read.ptr != end ||
      (read.ec != std::errc() && read.ec != std::errc::result_out_of_range)) {
    error = "--tolerance takes a finite number of at least 0, got " + given;
    return std::nullopt;
  }
  // from_chars reports a number beyond the doubles as out of range; some libraries give a
  // subnormal or 0 for one below them without a word, so 0 from nonzero digits is caught too.
  if (read.ec == std::errc::result_out_of_range || (value == 0.0 && !WrittenAsZero(text)) ||
      !std::isfinite(value)) {
    error = "--tolerance " + given +
            " is beyond the range of a double (it would be read as 0 or infinity)";
    return std::nullopt;
  }
  if (value < 0.0) {
    error = "--tolerance takes a finite number of at least 0, got " + given;
    return std::nullopt;
  }
  return value;
}

std::optional<FrameSpan> ParseFrameSpan(const std::string& text, std::string& error) {
  const std::size_t colon = text.find(':');
  std::optional<int> first;
  std::optional<int> last;
  if (colon != std::string::npos) {
    first = ParseWhole(text.substr(0, colon));
    last = ParseWhole(text.substr(colon + 1));
  }
  if (!first || !last || *last < *first) {
    error = "--frames takes \"A:B\", whole numbers with A <= B, got \"" + text + "\"";
    return std::nullopt;
  }
  return FrameSpan{*first, *last};
}

}  // namespace runner
