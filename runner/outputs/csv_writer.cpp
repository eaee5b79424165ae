#include "runner/outputs/csv_writer.h"

#include <array>
#include <charconv>
#include <cmath>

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

CsvWriter::CsvWriter(std::ostream& out) : out_(out) {}

void CsvWriter::Begin(const RigHeader&) {
  out_ << "frame,name,place,position_x,position_y,position_z,quaternion_x,quaternion_y,"
          "quaternion_z,quaternion_w,rotation_x,rotation_y,rotation_z,scaling_x,scaling_y,"
          "scaling_z\n";
}

void CsvWriter::Frame(const FrameReport& frame) {
  const std::vector<Vector3>& rotations = eulerFilter_.Filter(frame);
  NumberText number;
  std::array<char, 12> frameText;  // "-2147483648"
  const std::string_view frameField(
      frameText.data(),
      static_cast<std::size_t>(
          std::to_chars(frameText.data(), frameText.data() + frameText.size(), frame.frame).ptr -
          frameText.data()));
  text_.clear();
  for (std::size_t i = 0; i < frame.vertebrae.size(); ++i) {
    const VertebraPose& pose = frame.vertebrae[i];
    text_ += frameField;
    text_ += ',';
    AppendField(text_, pose.name);
    text_ += ',';
    text_ += FormatNumber(pose.percentage, number);
    auto numbers = [&](const auto& values) {
      for (double value : values) {
        text_ += ',';
        text_ += FormatNumber(value, number);
      }
    };
    numbers(pose.position);
    numbers(pose.rotation);
    numbers(rotations[i]);
    numbers(pose.scaling);
    text_ += '\n';
  }
  out_ << text_;
}

void CsvWriter::End(const RigEnding&) {}

}  // namespace runner
