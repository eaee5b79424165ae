#include "runner/table_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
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

// Appends `text` right-aligned in `width` characters, or followed by a space when it fills them.
void AppendColumn(std::string& line, std::string_view text, std::size_t width) {
  if (text.size() < width) {
    line.append(width - text.size(), ' ');
  }
  line += text;
  if (text.size() >= width) {
    line += ' ';
  }
}

// Appends `text` left-aligned in `width` characters, or followed by a space when it fills them.
void AppendNameColumn(std::string& line, std::string_view text, std::size_t width) {
  line += text;
  line.append(text.size() < width ? width - text.size() : 1, ' ');
}

constexpr std::size_t kNumberWidth = 12;

// Room for every digit of the largest double (309 before the point), the sign and six decimals.
using NumberText = std::array<char, 320>;

// The table's text of a value below 1e4 in magnitude (most of a rig's), exactly as printf's
// "%.6f" rounds it, from the value times 1e6 rounded to an integer: below 1e10 that product is
// within 1.2e-6 of the exact one, so that it rounds alike unless it lies that near a half.
// Empty for other values, and near a half.
std::optional<std::string_view> FormatSmallNumber(double value, NumberText& text) {
  if (!(std::fabs(value) < 1e4)) {
    return std::nullopt;
  }
  const double scaled = value * 1e6;
  const double rounded = std::nearbyint(scaled);
  if (std::fabs(std::fabs(scaled - rounded) - 0.5) <= 1e-5) {
    return std::nullopt;
  }
  const auto units = static_cast<std::uint64_t>(std::fabs(rounded));
  char* end = text.data() + text.size();
  char* at = end;
  // Two digits at a time: half the divisions.
  auto putPair = [&at](std::uint32_t pair) {
    *--at = static_cast<char>('0' + pair % 10);
    *--at = static_cast<char>('0' + pair / 10);
  };
  auto decimals = static_cast<std::uint32_t>(units % 1000000);
  for (int pair = 0; pair < 3; ++pair) {
    putPair(decimals % 100);
    decimals /= 100;
  }
  *--at = '.';
  // Below 1e10 the whole part is under 1e4: at most four digits.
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
  return std::string_view(at, static_cast<std::size_t>(end - at));
}

// The table's text of `value` in `text`, as TableNumber gives it.
std::string_view FormatNumber(double value, NumberText& text) {
  if (std::isnan(value)) {
    return "nan";
  }
  if (std::isinf(value)) {
    return value > 0 ? "inf" : "-inf";
  }
  if (std::optional<std::string_view> quick = FormatSmallNumber(value, text)) {
    return *quick;
  }
  // As printf's "%.6f" prints it, without printf's cost.
  const std::to_chars_result end =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 6);
  const std::string_view printed(text.data(), static_cast<std::size_t>(end.ptr - text.data()));
  // A value that rounds to zero prints without its sign, so that tables compare across builds.
  return printed.find_first_not_of("-0.") == std::string_view::npos
             ? printed.substr(printed[0] == '-' ? 1 : 0)
             : printed;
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
  // The chain is the same in every frame, so the first frame sets the width of the name column.
  if (nameWidth_ == 0) {
    nameWidth_ = 10;
    for (const VertebraPose& pose : frame.vertebrae) {
      nameWidth_ = std::max(nameWidth_, pose.name.size() + 2);
    }
  }
  const char* headings[] = {"place %", "position x", "y",         "z", "rotation x",
                            "y",       "z (deg)",    "scaling x", "y", "z"};
  // The frame's text is made in one buffer, kept for its room, and written at once.
  std::string& line = text_;
  line.clear();
  line += "\nframe ";
  line += std::to_string(frame.frame);
  line += "\n";
  AppendNameColumn(line, "vertebra", nameWidth_);
  for (const char* heading : headings) {
    AppendColumn(line, heading, kNumberWidth);
  }
  line += "\n";
  const std::vector<Vector3>& rotations = eulerFilter_.Filter(frame);
  NumberText text;
  for (std::size_t i = 0; i < frame.vertebrae.size(); ++i) {
    const VertebraPose& pose = frame.vertebrae[i];
    AppendNameColumn(line, pose.name, nameWidth_);
    // A vertebra not written in this frame has no place.
    AppendColumn(line, pose.written ? FormatNumber(pose.percentage, text) : "-", kNumberWidth);
    for (const Vector3* vector : {&pose.position, &rotations[i], &pose.scaling}) {
      for (double component : *vector) {
        AppendColumn(line, FormatNumber(component, text), kNumberWidth);
      }
    }
    line += pose.written ? "\n" : "  (not written)\n";
  }
  out_ << line;
  WriteLog("log", frame.log, out_);
}

void TableWriter::End(const RigEnding& ending) {
  if (!ending.teardownLog.empty()) {
    out_ << "\n";
  }
  WriteLog("teardown log", ending.teardownLog, out_);
}

void WriteTable(const RigReport& report, std::ostream& out) {
  TableWriter writer(out);
  Replay(report, writer);
}

}  // namespace runner
