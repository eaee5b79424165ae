#include "runner/outputs/csv_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace runner {
namespace {

// The longest shortest-digits double ("-2.2250738585072014e-308") is 24 characters.
using NumberText = std::array<char, 32>;

std::string_view FormatNumber(double value, NumberText& text) {
  if (std::isnan(value)) {
    return "nan";  // whatever its sign bit
  }
  if (std::isinf(value)) {
    return value > 0 ? "inf" : "-inf";
  }
  const std::to_chars_result end = std::to_chars(text.data(), text.data() + text.size(), value);
  return std::string_view(text.data(), static_cast<std::size_t>(end.ptr - text.data()));
}

// Whether a spreadsheet would take a cell beginning so as a formula (or strip what begins it).
bool StartsAsFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

void AppendField(std::string& out, std::string_view text) {
  const bool formula = StartsAsFormula(text);
  if (!formula && text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  // A text that a spreadsheet would run is kept text by a leading single quote, in quotes, as the
  // guidance on CSV injection recommends; a data tool reads the quote as part of the name.
  if (formula) {
    out += '\'';
  }
  for (char c : text) {
    out += c;
    if (c == '"') {
      out += '"';
    }
  }
  out += '"';
}

}  // namespace

std::string CsvNumber(double value) {
  NumberText text;
  return std::string(FormatNumber(value, text));
}

std::string CsvField(std::string_view text) {
  std::string out;
  AppendField(out, text);
  return out;
}

CsvWriter::CsvWriter(std::ostream& out) : FrameTextWriter(out) {}

void CsvWriter::Begin(const RigHeader&) {
  Out() << "frame,name,place,position_x,position_y,position_z,quaternion_x,quaternion_y,"
           "quaternion_z,quaternion_w,rotation_x,rotation_y,rotation_z,scaling_x,scaling_y,"
           "scaling_z\n";
}

namespace {

// The rows of `frame`, with `rotationOf(i)` the Euler angles written for its vertebra i. A row's
// numbers are put together in one buffer and appended at once.
template <typename RotationOf>
void AppendRows(const FrameReport& frame, RotationOf rotationOf, std::string& text) {
  std::array<char, 12> frameText;  // "-2147483648"
  const std::string_view frameField(
      frameText.data(),
      static_cast<std::size_t>(
          std::to_chars(frameText.data(), frameText.data() + frameText.size(), frame.frame).ptr -
          frameText.data()));
  // 14 numbers, each after a comma, and the line's end.
  constexpr std::size_t kNumbers = 14;
  std::array<char, kNumbers*(1 + sizeof(NumberText)) + 1> row;
  for (std::size_t i = 0; i < frame.vertebrae.size(); ++i) {
    const VertebraPose& pose = frame.vertebrae[i];
    text += frameField;
    text += ',';
    AppendField(text, pose.name);
    char* end = row.data();
    auto numbers = [&](const auto& values) {
      for (double value : values) {
        *end++ = ',';
        NumberText number;
        const std::string_view written = FormatNumber(value, number);
        std::memcpy(end, written.data(), written.size());
        end += written.size();
      }
    };
    numbers(std::array<double, 1>{pose.percentage});
    numbers(pose.position);
    numbers(pose.rotation);
    numbers(rotationOf(i));
    numbers(pose.scaling);
    *end++ = '\n';
    text.append(row.data(), static_cast<std::size_t>(end - row.data()));
  }
}

}  // namespace

void CsvWriter::Frame(const FrameReport& frame) {
  const std::vector<Vector3>& rotations = eulerFilter_.Filter(frame);
  text_.clear();
  AppendRows(
      frame, [&](std::size_t i) { return rotations[i]; }, text_);
  Out() << text_;
}

void CsvWriter::Follow(const FrameReport& frame, FrameCarry& carried) {
  const std::vector<Vector3>& rotations = eulerFilter_.Filter(frame);
  carried.filteredDegrees.assign(rotations.begin(), rotations.end());
}

void CsvWriter::Format(const FrameReport& frame, const FrameCarry& carried, bool,
                       std::string& text) const {
  AppendRows(
      frame, [&](std::size_t i) { return carried.filteredDegrees[i]; }, text);
}

void CsvWriter::End(const RigEnding&) {}

}  // namespace runner
