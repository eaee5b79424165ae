#include "runner/outputs/table_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace runner {
namespace {

void WriteLog(const char* heading, const std::vector<LogLine>& lines, std::ostream& out) {
  if (lines.empty()) {
    return;
  }
  out << heading << "\n";
  for (const LogLine& line : lines) {
    out << "  [" << line.severity << "] " << line.message << "\n";
  }
}

constexpr std::size_t kNumberWidth = 12;

// Room for every digit of the largest double (309 before the point), the sign and six decimals.
using NumberText = std::array<char, 320>;

// The digits of 0 to 99, two characters each.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// `value` rounded to an integer, ties to even, as nearbyint rounds in the default rounding mode,
// for magnitudes below 2^52: adding 2^52 leaves no fraction bits, so the sum rounds there.
double RoundToEven(double value) {
  constexpr double kNoFractionBits = 4503599627370496.0;  // 2^52
  return value < 0.0 ? -((kNoFractionBits - value) - kNoFractionBits)
                     : (value + kNoFractionBits) - kNoFractionBits;
}

// The table's text of a value below 1e4 in magnitude (most of a rig's), exactly as printf's
// "%.6f" rounds it, from the value times 1e6 rounded to an integer: below 1e10 that product is
// within 1.2e-6 of the exact one, so that it rounds alike unless it lies that near a half.
// Written backwards so that it ends just before `end` (it takes at most 13 characters); gives
// where it starts, or null for other values, and near a half.
char* WriteSmallNumber(double value, char* end) {
  if (!(std::fabs(value) < 1e4)) {
    return nullptr;
  }
  const double scaled = value * 1e6;
  const double rounded = RoundToEven(scaled);
  if (std::fabs(std::fabs(scaled - rounded) - 0.5) <= 1e-5) {
    return nullptr;
  }
  const auto units = static_cast<std::uint64_t>(std::fabs(rounded));
  char* at = end;
  // Two digits at a time: half the divisions.
  auto putPair = [&at](std::uint32_t pair) {
    at -= 2;
    std::memcpy(at, &kDigitPairs[2 * pair], 2);
  };
  auto decimals = static_cast<std::uint32_t>(units % 1000000);
  for (int pair = 0; pair < 3; ++pair) {
    putPair(decimals % 100);
    decimals /= 100;
  }
  *--at = '.';
  // Below 1e10 the digits before the point stand for at most 1e4: at most five of them.
  auto whole = static_cast<std::uint32_t>(units / 1000000);
  while (whole >= 100) {
    putPair(whole % 100);
    whole /= 100;
  }
  if (whole >= 10) {
    putPair(whole);
  } else {
    *--at = static_cast<char>('0' + whole);
  }
  // A value that rounds to zero prints without its sign (as FormatNumber says).
  if (rounded < 0.0) {
    *--at = '-';
  }
  return at;
}

// The table's text of `value` in `text`, as TableNumber gives it.
std::string_view FormatNumber(double value, NumberText& text) {
  if (std::isnan(value)) {
    return "nan";
  }
  if (std::isinf(value)) {
    return value > 0 ? "inf" : "-inf";
  }
  char* end = text.data() + text.size();
  if (const char* start = WriteSmallNumber(value, end)) {
    return std::string_view(start, static_cast<std::size_t>(end - start));
  }
  // As printf's "%.6f" prints it, without printf's cost.
  const std::to_chars_result printedEnd =
      std::to_chars(text.data(), end, value, std::chars_format::fixed, 6);
  const std::string_view printed(text.data(),
                                 static_cast<std::size_t>(printedEnd.ptr - text.data()));
  // A value that rounds to zero prints without its sign, so that tables compare across builds.
  return printed.find_first_not_of("-0.") == std::string_view::npos
             ? printed.substr(printed[0] == '-' ? 1 : 0)
             : printed;
}

// The longest text a column takes: a number of every digit, and the space after it.
constexpr std::size_t kWidestColumn = std::tuple_size_v<NumberText> + 1;

// Writes `text` right-aligned in `width` characters, or followed by a space when it fills them;
// gives the end of what it wrote.
char* PutColumn(char* at, std::string_view text, std::size_t width) {
  if (text.size() < width) {
    std::memset(at, ' ', width - text.size());
    at += width - text.size();
  }
  std::memcpy(at, text.data(), text.size());
  at += text.size();
  if (text.size() >= width) {
    *at++ = ' ';
  }
  return at;
}

// Writes `text` left-aligned in `width` characters, or followed by a space when it fills them.
char* PutNameColumn(char* at, std::string_view text, std::size_t width) {
  std::memcpy(at, text.data(), text.size());
  at += text.size();
  const std::size_t padding = text.size() < width ? width - text.size() : 1;
  std::memset(at, ' ', padding);
  return at + padding;
}

// Writes `value` as PutColumn writes its TableNumber in a number column. Most numbers are written
// in place, right-aligned in the padded column: below 9999 in magnitude they take at most its 12
// characters.
char* PutNumberColumn(char* at, double value) {
  std::memset(at, ' ', kNumberWidth);
  char* end = at + kNumberWidth;
  if (const char* start = std::fabs(value) < 9999.0 ? WriteSmallNumber(value, end) : nullptr) {
    if (start == at) {  // it fills the column
      *end++ = ' ';
    }
    return end;
  }
  NumberText text;
  return PutColumn(at, FormatNumber(value, text), kNumberWidth);
}

// Makes room for `count` more characters after the first `used` of `buffer`; gives where they go.
char* Room(std::string& buffer, std::size_t used, std::size_t count) {
  if (buffer.size() - used < count) {
    buffer.resize(std::max(2 * buffer.size(), used + count));
  }
  return buffer.data() + used;
}

}  // namespace

std::string TableNumber(double value) {
  NumberText text;
  return std::string(FormatNumber(value, text));
}

TableWriter::TableWriter(std::ostream& out) : out_(out) {}

void TableWriter::Begin(const RigHeader& header) {
  out_ << "scene " << header.sceneName << ", plug-in " << header.pluginName << " "
       << header.pluginVersion << " (" << header.pluginFile << ")\n";
  WriteLog("setup log", header.setupLog, out_);
}

void TableWriter::Frame(const FrameReport& frame) {
  // The chain is the same in every frame, so the first frame sets the width of the name column,
  // and with it the column headings.
  if (nameWidth_ == 0) {
    nameWidth_ = 10;
    for (const VertebraPose& pose : frame.vertebrae) {
      nameWidth_ = std::max(nameWidth_, pose.name.size() + 2);
    }
    const char* headings[] = {"place %", "position x", "y",         "z", "rotation x",
                              "y",       "z (deg)",    "scaling x", "y", "z"};
    headings_.resize(nameWidth_ + 1 + std::size(headings) * kWidestColumn);
    char* at = PutNameColumn(headings_.data(), "vertebra", nameWidth_);
    for (const char* heading : headings) {
      at = PutColumn(at, heading, kNumberWidth);
    }
    *at++ = '\n';
    headings_.resize(static_cast<std::size_t>(at - headings_.data()));
  }
  // The frame's text is made in one buffer, kept for its room, and written at once.
  constexpr std::string_view kFrame = "\nframe ";
  constexpr std::size_t kIntText = 12;  // "-2147483648" and a newline
  char* at = Room(text_, 0, kFrame.size() + kIntText + headings_.size());
  std::memcpy(at, kFrame.data(), kFrame.size());
  at = std::to_chars(at + kFrame.size(), at + kFrame.size() + kIntText, frame.frame).ptr;
  *at++ = '\n';
  std::memcpy(at, headings_.data(), headings_.size());
  at += headings_.size();
  const std::vector<Vector3>& rotations = eulerFilter_.Filter(frame);
  constexpr std::string_view kNotWritten = "  (not written)\n";
  for (std::size_t i = 0; i < frame.vertebrae.size(); ++i) {
    const VertebraPose& pose = frame.vertebrae[i];
    const std::size_t used = static_cast<std::size_t>(at - text_.data());
    at = Room(text_, used,
              std::max(nameWidth_, pose.name.size() + 1) + 10 * kWidestColumn + kNotWritten.size());
    at = PutNameColumn(at, pose.name, nameWidth_);
    // A vertebra not written in this frame has no place.
    at = pose.written ? PutNumberColumn(at, pose.percentage) : PutColumn(at, "-", kNumberWidth);
    for (const Vector3* vector : {&pose.position, &rotations[i], &pose.scaling}) {
      for (double component : *vector) {
        at = PutNumberColumn(at, component);
      }
    }
    if (pose.written) {
      *at++ = '\n';
    } else {
      std::memcpy(at, kNotWritten.data(), kNotWritten.size());
      at += kNotWritten.size();
    }
  }
  out_ << std::string_view(text_.data(), static_cast<std::size_t>(at - text_.data()));
  WriteLog("log", frame.log, out_);
}

void TableWriter::End(const RigEnding& ending) {
  if (!ending.teardownLog.empty()) {
    out_ << "\n";
  }
  WriteLog("teardown log", ending.teardownLog, out_);
}

}  // namespace runner
