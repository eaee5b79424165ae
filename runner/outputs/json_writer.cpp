#include "runner/outputs/json_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>

namespace runner {
namespace {

using nlohmann::json;

json LogJson(const std::vector<LogLine>& lines) {
  json array = json::array();
  for (const LogLine& line : lines) {
    array.push_back({{"severity", line.severity}, {"message", line.message}});
  }
  return array;
}

// `value` as JSON indented by two spaces a level, starting at `level`. Invalid UTF-8 in a log
// message (a plug-in may log anything) is replaced, not a failure.
std::string Indented(const json& value, int level) {
  const std::string text = value.dump(2, ' ', false, json::error_handler_t::replace);
  const std::string margin(static_cast<std::size_t>(2 * level), ' ');
  std::string out;
  out.reserve(text.size() + 64);
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    out.append(text, start, end + 1 - start);
    out += margin;
  }
  out.append(text, start, std::string::npos);
  return out;
}

// Writes one frame's object as Indented(document, 2) writes it, without building the document:
// the layout by hand, every scalar by the library's own serializer, so that numbers, escapes and
// replaced invalid UTF-8 come out as a dumped document has them.
class FrameText {
 public:
  explicit FrameText(std::string& text)
      : text_(text),
        serializer_(nlohmann::detail::output_adapter<char>(text), ' ',
                    json::error_handler_t::replace) {}

  void Write(const FrameReport& frame) {
    text_ += '{';
    Key("frame", kMargin + 2);
    Scalar(json(frame.frame));
    text_ += ',';
    Key("log", kMargin + 2);
    List(frame.log, kMargin + 2, [&](const LogLine& line, int indent) {
      text_ += '{';
      Key("message", indent + 2);
      String(line.message);
      text_ += ',';
      Key("severity", indent + 2);
      Scalar(json(line.severity));
      Line(indent);
      text_ += '}';
    });
    text_ += ',';
    Key("vertebrae", kMargin + 2);
    List(frame.vertebrae, kMargin + 2, [&](const VertebraPose& pose, int indent) {
      const int inner = indent + 2;
      text_ += '{';
      Key("name", inner);
      String(pose.name);
      // The rest of the vertebra is numbers and a boolean: it is put together in one buffer.
      Buffer rest;
      rest.Text(",");
      rest.Key("percentage", inner);
      rest.Number(pose.percentage);
      auto numbers = [&](const char* key, const auto& values) {
        rest.Text(",");
        rest.Key(key, inner);
        rest.Text("[");
        const char* separator = "";
        for (double value : values) {
          rest.Text(separator);
          separator = ",";
          rest.Line(inner + 2);
          rest.Number(value);
        }
        rest.Line(inner);
        rest.Text("]");
      };
      numbers("position", pose.position);
      numbers("quaternion", pose.rotation);
      numbers("rotationDegrees", pose.rotationDegrees);
      numbers("scaling", pose.scaling);
      rest.Text(",");
      rest.Key("written", inner);
      rest.Text(pose.written ? "true" : "false");
      rest.Line(indent);
      rest.Text("}");
      text_.append(rest.Data(), rest.Size());
    });
    Line(kMargin);
    text_ += '}';
  }

 private:
  // Indented(..., 2) sets the frame's object two levels in.
  static constexpr int kMargin = 4;

  // A line break and the spaces of the deepest line a frame has.
  static constexpr std::string_view kBreak = "\n                    ";
  static constexpr int kDeepest = static_cast<int>(kBreak.size()) - 1;

  void Line(int indent) { text_.append(kBreak.data(), static_cast<std::size_t>(indent) + 1); }
  void Key(const char* key, int indent) {
    Line(indent);
    text_ += '"';
    text_ += key;
    text_ += "\": ";
  }

  // Text put together in place and appended at once: a vertebra's numbers, as the library's
  // serializer writes them (its own shortest digits, "null" for a value that is not finite).
  class Buffer {
   public:
    const char* Data() const { return data_.data(); }
    std::size_t Size() const { return static_cast<std::size_t>(end_ - data_.data()); }
    void Text(std::string_view text) {
      std::memcpy(end_, text.data(), text.size());
      end_ += text.size();
    }
    void Line(int indent) { Text(kBreak.substr(0, static_cast<std::size_t>(indent) + 1)); }
    void Key(std::string_view key, int indent) {
      Line(indent);
      Text("\"");
      Text(key);
      Text("\": ");
    }
    void Number(double value) {
      if (!std::isfinite(value)) {
        Text("null");
        return;
      }
      end_ = nlohmann::detail::to_chars(end_, end_ + kNumberRoom, value);
    }

   private:
    // The longest number the serializer writes ("-2.2250738585072014e-308") is 24 characters.
    static constexpr std::ptrdiff_t kNumberRoom = 32;
    // 14 numbers, each on a line of its own, with six keys and their brackets: under 1000.
    std::array<char, 2048> data_;
    char* end_ = data_.data();
  };
  static_assert(kMargin + 8 <= kDeepest, "a vertebra's numbers sit 8 columns in from the margin");
  void Scalar(const json& value) { serializer_.dump(value, false, false, 0); }
  // A text as the serializer writes it. One of printable ASCII without a quote or a backslash,
  // as a rig's names are, needs no escape and is copied as it is; another goes through the
  // serializer.
  void String(const std::string& value) {
    const bool plain = std::all_of(value.begin(), value.end(), [](char c) {
      return c >= 0x20 && c <= 0x7e && c != '"' && c != '\\';
    });
    if (!plain) {
      Scalar(json(value));
      return;
    }
    text_ += '"';
    text_ += value;
    text_ += '"';
  }
  // An array whose elements sit at `indent` + 2, each written by `element`; empty, "[]".
  template <typename Items, typename Element>
  void List(const Items& items, int indent, Element element) {
    text_ += '[';
    bool first = true;
    for (const auto& item : items) {
      text_ += first ? "" : ",";
      first = false;
      Line(indent + 2);
      element(item, indent + 2);
    }
    if (!first) {
      Line(indent);
    }
    text_ += ']';
  }

  std::string& text_;
  nlohmann::detail::serializer<json> serializer_;
};

}  // namespace

// The document's keys are written in sorted order, as a whole document would dump them:
// frames, plugin, scene, setupLog, teardownLog, version, warnings. Everything but the frames and
// the ending is known at the start, so the frames stream out first and the rest waits in `head_`.
JsonWriter::JsonWriter(std::ostream& out) : FrameTextWriter(out) {}

void JsonWriter::Begin(const RigHeader& header) {
  const json plugin = {
      {"name", header.pluginName}, {"version", header.pluginVersion}, {"file", header.pluginFile}};
  head_ = ",\n  \"plugin\": " + Indented(plugin, 1) +
          ",\n  \"scene\": " + Indented(header.sceneName, 1) +
          ",\n  \"setupLog\": " + Indented(LogJson(header.setupLog), 1);
  Out() << "{\n  \"frames\": [";
  frames_ = 0;
}

void JsonWriter::Frame(const FrameReport& frame) {
  text_.clear();
  Format(frame, FrameCarry{}, frames_++ == 0, text_);
  Out() << text_;
}

void JsonWriter::Follow(const FrameReport&, FrameCarry&) {
  ++frames_;
}

void JsonWriter::Format(const FrameReport& frame, const FrameCarry&, bool first,
                        std::string& text) const {
  text += first ? "\n    " : ",\n    ";
  FrameText(text).Write(frame);
}

void JsonWriter::End(const RigEnding& ending) {
  json warnings = json::array();
  for (const RigWarning& warning : ending.warnings) {
    warnings.push_back(warning.message);
  }
  Out() << (frames_ == 0 ? "]" : "\n  ]") << head_
        << ",\n  \"teardownLog\": " << Indented(LogJson(ending.teardownLog), 1)
        << ",\n  \"version\": " << Indented(ZELVAR_VERSION, 1)
        << ",\n  \"warnings\": " << Indented(warnings, 1) << "\n}\n";
}

std::string RigReportJson(const RigReport& report) {
  std::ostringstream out;
  JsonWriter writer(out);
  Replay(report, writer);
  return out.str();
}

}  // namespace runner
