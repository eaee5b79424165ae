#include "runner/compare/report_reading.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <unordered_set>

#include <nlohmann/json.hpp>

namespace runner {
namespace {

using nlohmann::json;

// A report nests five levels; anything far deeper is not one, and is not read into memory.
constexpr std::size_t kMaxReportNesting = 16;
// An object of a report has at most seven keys; far more is not a report.
constexpr std::size_t kMaxKeysInObject = 1000;
// Outside its frames a report holds a handful of values (the plug-in, the scene, the logs, the
// warnings); far more is not a report.
constexpr std::size_t kMaxMetadataValues = 1000;
// The text kept of one value outside the frames: a longer one (a plug-in's log may be long) is
// kept as its length and a digest, enough to tell whether two reports hold the same.
constexpr std::size_t kMaxMetadataText = std::size_t{1} << 20;

// Raised while reading: the document is JSON but not a report; `what` says where and why.
struct NotAReport {
  std::string what;
};
// Raised where the text is not JSON at all.
struct NotJson {
  std::string what;
};
// Raised where the frames' reader asked to stop.
struct Stopped {};

const json& Require(const json& object, const char* key, const std::string& place) {
  if (!object.is_object() || !object.contains(key)) {
    throw NotAReport{place + " has no \"" + key + "\""};
  }
  return object.at(key);
}

double ReadNumber(const json& value, const std::string& place) {
  if (value.is_null()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (!value.is_number()) {
    throw NotAReport{place + " is not a number"};
  }
  return value.get<double>();
}

// A whole number within `low` to `high`, read without a conversion that could wrap or overflow.
std::int64_t ReadWhole(const json& value, std::int64_t low, std::int64_t high,
                       const std::string& fault) {
  if (value.is_number_unsigned()) {
    const std::uint64_t number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(high)) {
      throw NotAReport{fault};
    }
    return static_cast<std::int64_t>(number);
  }
  if (!value.is_number_integer() || value.get<std::int64_t>() < low ||
      value.get<std::int64_t>() > high) {
    throw NotAReport{fault};
  }
  return value.get<std::int64_t>();
}

template <std::size_t N>
std::array<double, N> ReadNumbers(const json& value, const std::string& place) {
  if (!value.is_array() || value.size() != N) {
    throw NotAReport{place + " is not " + std::to_string(N) + " numbers"};
  }
  std::array<double, N> numbers{};
  for (std::size_t i = 0; i < N; ++i) {
    numbers[i] = ReadNumber(value[i], place + "[" + std::to_string(i) + "]");
  }
  return numbers;
}

const json& ReadArray(const json& value, const std::string& place) {
  if (!value.is_array()) {
    throw NotAReport{place + " is not an array"};
  }
  return value;
}

VertebraPose ReadVertebra(const json& value, const std::string& place) {
  VertebraPose pose;
  const json& name = Require(value, "name", place);
  if (!name.is_string()) {
    throw NotAReport{place + ".name is not a string"};
  }
  pose.name = name.get<std::string>();
  pose.percentage = ReadNumber(Require(value, "percentage", place), place + ".percentage");
  pose.position = ReadNumbers<3>(Require(value, "position", place), place + ".position");
  pose.rotation = ReadNumbers<4>(Require(value, "quaternion", place), place + ".quaternion");
  pose.rotationDegrees =
      ReadNumbers<3>(Require(value, "rotationDegrees", place), place + ".rotationDegrees");
  pose.scaling = ReadNumbers<3>(Require(value, "scaling", place), place + ".scaling");
  const json& written = Require(value, "written", place);
  if (!written.is_boolean()) {
    throw NotAReport{place + ".written is not true or false"};
  }
  pose.written = written.get<bool>();
  return pose;
}

FrameReport ReadFrame(const json& value, const std::string& place) {
  FrameReport frame;
  frame.frame = static_cast<int>(ReadWhole(Require(value, "frame", place), INT32_MIN, INT32_MAX,
                                           place + ".frame is not a frame number"));
  const json& vertebrae = ReadArray(Require(value, "vertebrae", place), place + ".vertebrae");
  frame.vertebrae.reserve(vertebrae.size());
  for (std::size_t i = 0; i < vertebrae.size(); ++i) {
    frame.vertebrae.push_back(
        ReadVertebra(vertebrae[i], place + ".vertebrae[" + std::to_string(i) + "]"));
  }
  if (value.contains("log")) {
    const json& lines = ReadArray(value.at("log"), place + ".log");
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string where = place + ".log[" + std::to_string(i) + "]";
      if (!lines[i].is_object()) {
        throw NotAReport{where + " is not an object"};
      }
      LogLine log;
      log.severity = static_cast<int>(ReadWhole(Require(lines[i], "severity", where), INT32_MIN,
                                                INT32_MAX, where + ".severity is not a severity"));
      const json& message = Require(lines[i], "message", where);
      if (!message.is_string()) {
        throw NotAReport{where + ".message is not a string"};
      }
      log.message = message.get<std::string>();
      frame.log.push_back(std::move(log));
    }
  }
  return frame;
}

std::string Reason(const json::exception& error) {
  const std::string what = error.what();
  const std::size_t tag = what.find("] ");
  return what.rfind("[json.exception.", 0) == 0 && tag != std::string::npos ? what.substr(tag + 2)
                                                                            : what;
}

// Whether the digits of a number's text are all zeros (so that reading it as 0 loses nothing).
bool WrittenAsZero(const std::string& text) {
  for (char c : text) {
    if (c == 'e' || c == 'E') {
      return true;
    }
    if (c >= '1' && c <= '9') {
      return false;
    }
  }
  return true;
}

// The keys that a report's frame, vertebra and log line hold; any other is skipped unread.
bool KnownFrameKey(std::size_t depthInFrame, bool inLog, const std::string& key) {
  if (depthInFrame == 0) {
    return key == "frame" || key == "log" || key == "vertebrae";
  }
  if (inLog) {
    return key == "message" || key == "severity";
  }
  return key == "name" || key == "percentage" || key == "position" || key == "quaternion" ||
         key == "rotationDegrees" || key == "scaling" || key == "written";
}

// Reads a report as the parser meets its values, never holding more of it than one frame: each
// frame is built (its known keys only) and handed on when it ends; the values outside the frames
// are kept as text, flattened by their paths, each up to kMaxMetadataText. Duplicate keys,
// nesting beyond kMaxReportNesting and objects of more than kMaxKeysInObject keys are refused.
class ReportSax {
 public:
  ReportSax(const std::function<bool(FrameReport&&)>& onFrame, StoredReport& report)
      : onFrame_(onFrame), report_(report) {}

  bool null() { return Value(json(nullptr)); }
  bool boolean(bool value) { return Value(json(value)); }
  bool number_integer(json::number_integer_t value) { return Value(json(value)); }
  bool number_unsigned(json::number_unsigned_t value) { return Value(json(value)); }
  bool number_float(json::number_float_t value, const std::string& text) {
    if (value == 0.0 && !WrittenAsZero(text)) {
      throw NotAReport{Place() + " is " + text + ", too small for a double"};
    }
    return Value(json(value));
  }
  bool string(std::string& value) { return Value(json(std::move(value))); }
  bool binary(json::binary_t&) { return true; }
  bool start_object(std::size_t) { return Open(true); }
  bool start_array(std::size_t) { return Open(false); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(std::string& key) {
    Level& level = levels_[depth_ - 1];
    if (level.keyCount >= kMaxKeysInObject) {
      throw NotAReport{PlaceOf(depth_) + " holds more than " + std::to_string(kMaxKeysInObject) +
                       " keys"};
    }
    if (!level.NewKey(key)) {
      throw NotAReport{PlaceOf(depth_) + " holds the key \"" + key + "\" twice"};
    }
    level.key = key;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    throw NotJson{Reason(error)};
  }

  // After the parse: whether it was a report at all.
  void Finish() const {
    if (!sawFrames_ || !sawPlugin_) {
      throw NotAReport{"it has no \"frames\" and \"plugin\""};
    }
  }

 private:
  // Where a value sits, and what the reader does with it.
  enum class Role {
    kOther,     // not part of a report (the document is not an object): only checked
    kDocument,  // the top object
    kFrames,    // the frames' array
    kFrame,     // within a frame: built
    kSkipped,   // within a frame, under a key a report does not hold: dropped
    kMetadata,  // outside the frames: an object flattened by paths
    kText,      // outside the frames: kept as JSON text
  };
  struct Level {
    bool isObject = true;
    Role role = Role::kOther;
    // The keys so far: a report's objects hold a few, looked through; more go into a set.
    std::vector<std::string> fewKeys;
    std::unordered_set<std::string> manyKeys;
    std::size_t keyCount = 0;
    std::string key;        // in an object, of the value being read
    std::size_t index = 0;  // in an array, of the value being read
    bool first = true;      // no value read yet

    // Notes `key`; false when the object already holds it.
    bool NewKey(const std::string& key) {
      constexpr std::size_t kFew = 16;
      if (keyCount < kFew) {
        if (std::find(fewKeys.begin(), fewKeys.end(), key) != fewKeys.end()) {
          return false;
        }
        fewKeys.push_back(key);
      } else {
        if (keyCount == kFew) {
          manyKeys.insert(fewKeys.begin(), fewKeys.end());
        }
        if (!manyKeys.insert(key).second) {
          return false;
        }
      }
      ++keyCount;
      return true;
    }
  };

  // Opens a level, reusing the room of one opened before at that depth: a report opens and
  // closes a few objects for every vertebra.
  void Push(bool isObject, Role role) {
    if (depth_ == levels_.size()) {
      levels_.emplace_back();
    }
    Level& level = levels_[depth_++];
    level.isObject = isObject;
    level.role = role;
    level.fewKeys.clear();
    if (level.keyCount > 0) {
      level.manyKeys.clear();
    }
    level.keyCount = 0;
    level.key.clear();
    level.index = 0;
    level.first = true;
  }

  // The place of the value being read in the level at `depth` (counted from 1), in the words of
  // the report's paths: "frames[2].vertebrae[0].position".
  std::string PlaceOf(std::size_t depth) const {
    std::string place;
    for (std::size_t i = 0; i + 1 < depth && i < depth_; ++i) {
      const Level& level = levels_[i];
      if (level.isObject) {
        place += (place.empty() ? "" : ".") + level.key;
      } else {
        place += "[" + std::to_string(level.index) + "]";
      }
    }
    return place.empty() ? "the report" : place;
  }
  std::string Place() const { return PlaceOf(depth_ + 1); }

  // The role of a value opened or read now, from the level that holds it. Within a frame, the
  // levels below the frame's object (k = 0) are its log or vertebrae (1), a log line or a
  // vertebra (2) and a vertebra's numbers (3).
  Role RoleOfChild(bool isContainer) const {
    if (depth_ == 0) {
      return Role::kOther;
    }
    const Level& parent = levels_[depth_ - 1];
    switch (parent.role) {
      case Role::kDocument:
        if (parent.key == "frames") {
          return Role::kFrames;
        }
        return isContainer ? Role::kMetadata : Role::kText;
      case Role::kFrames:
        return Role::kFrame;
      case Role::kFrame: {
        const std::size_t k = depth_ - 1 - frameDepth_;
        if (k == 0 || k == 2) {
          const bool inLog = k == 2 && levels_[frameDepth_].key == "log";
          return parent.isObject && KnownFrameKey(k, inLog, parent.key) ? Role::kFrame
                                                                        : Role::kSkipped;
        }
        if (parent.isObject) {
          return Role::kSkipped;  // of the wrong kind: refused when the frame is read
        }
        if (k == 3 && (isContainer || parent.index >= 4)) {
          throw NotAReport{PlaceOf(depth_) + " is not a list of numbers"};
        }
        return Role::kFrame;
      }
      case Role::kMetadata:
        return isContainer ? Role::kMetadata : Role::kText;
      default:
        return parent.role;
    }
  }

  bool Value(json value) {
    const Role role = RoleOfChild(false);
    switch (role) {
      case Role::kFrames:
        throw NotAReport{"frames is not an array"};
      case Role::kFrame:
        if (levels_[depth_ - 1].role == Role::kFrames) {
          throw NotAReport{Place() + " is not an object"};
        }
        Put(std::move(value));
        break;
      case Role::kText: {
        if (levels_[depth_ - 1].role == Role::kText) {
          AppendText(TextOf(value));
        } else {
          Metadata(TextOf(value));
        }
        break;
      }
      default:
        break;
    }
    if (depth_ == 0) {
      return true;
    }
    Next();
    return true;
  }

  bool Open(bool isObject) {
    if (depth_ >= kMaxReportNesting) {
      throw NotAReport{"it is nested more than " + std::to_string(kMaxReportNesting) +
                       " levels deep"};
    }
    Role role = depth_ == 0 ? (isObject ? Role::kDocument : Role::kOther) : RoleOfChild(true);
    switch (role) {
      case Role::kFrames:
        if (isObject) {
          throw NotAReport{"frames is not an array"};
        }
        sawFrames_ = true;
        break;
      case Role::kFrame:
        if (levels_[depth_ - 1].role == Role::kFrames) {
          if (!isObject) {
            throw NotAReport{Place() + " is not an object"};
          }
          frameDepth_ = depth_;
          frame_ = json::object();
          building_.assign(1, &frame_);
        } else {
          Put(isObject ? json::object() : json::array());
        }
        break;
      case Role::kMetadata:
        role = isObject ? Role::kMetadata : Role::kText;
        if (role == Role::kText) {
          text_.clear();
          textSize_ = 0;
          textDigest_ = kDigestStart;
          Keep("[");
        }
        break;
      case Role::kText:
        AppendText(isObject ? "{" : "[");
        break;
      default:
        break;
    }
    Push(isObject, role);
    return true;
  }

  bool Close() {
    const Role role = levels_[depth_ - 1].role;
    const bool isObject = levels_[depth_ - 1].isObject;
    const bool empty = levels_[depth_ - 1].keyCount == 0;
    --depth_;
    switch (role) {
      case Role::kFrame:
        if (levels_[depth_ - 1].role == Role::kFrames) {
          building_.clear();
          if (!onFrame_(ReadFrame(frame_, Place()))) {
            throw Stopped{};
          }
          frame_ = json();
        } else {
          building_.pop_back();
        }
        break;
      case Role::kMetadata:
        if (empty) {
          Metadata("{}");
        }
        break;
      case Role::kText:
        Keep(isObject ? "}" : "]");
        if (levels_[depth_ - 1].role != Role::kText) {
          Metadata(TextKept());
        }
        break;
      default:
        break;
    }
    if (depth_ > 0) {
      Next();
    }
    return true;
  }

  // The value just read is done: the next one of an array has the next index.
  void Next() {
    Level& level = levels_[depth_ - 1];
    if (!level.isObject) {
      ++level.index;
    }
    level.first = false;
  }

  // A value of the frame being built, into the container being built.
  void Put(json value) {
    json& container = *building_.back();
    json* put = nullptr;
    if (container.is_array()) {
      container.push_back(std::move(value));
      put = &container.back();
    } else {
      put = &container[levels_[depth_ - 1].key];
      *put = std::move(value);
    }
    if (put->is_structured()) {
      building_.push_back(put);
    }
  }

  // The value at the place being read, outside the frames, as `text`.
  void Metadata(std::string text) {
    const std::string path = Place();
    if (path == "plugin" || path.rfind("plugin.", 0) == 0) {
      sawPlugin_ = true;
    }
    if (report_.metadata.size() >= kMaxMetadataValues) {
      throw NotAReport{"it holds more than " + std::to_string(kMaxMetadataValues) +
                       " values outside its frames"};
    }
    report_.metadata[path] = std::move(text);
  }

  // Appends `piece` to the text of the value being kept, after the separator and key it needs in
  // the container that holds it.
  void AppendText(const std::string& piece) {
    const Level& level = levels_[depth_ - 1];
    if (!level.first) {
      Keep(",");
    }
    if (level.isObject) {
      // Not through TextOf, whose text `piece` may be.
      Keep(json(level.key).dump(-1, ' ', false, json::error_handler_t::replace) + ":");
    }
    Keep(piece);
  }

  // A value's compact JSON text, as the library dumps it; valid until the next call.
  const std::string& TextOf(const json& value) {
    scratch_.clear();
    serializer_.dump(value, false, false, 0);
    return scratch_;
  }

  void Keep(const std::string& piece) {
    for (unsigned char c : piece) {
      textDigest_ = (textDigest_ ^ c) * kDigestPrime;  // FNV-1a
    }
    textSize_ += piece.size();
    if (text_.size() + piece.size() <= kMaxMetadataText) {
      text_ += piece;
    }
  }

  std::string TextKept() const {
    if (textSize_ <= kMaxMetadataText) {
      return text_;
    }
    char digest[24];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(textDigest_));
    return "(" + std::to_string(textSize_) + " bytes, digest " + digest + ")";
  }

  static constexpr std::uint64_t kDigestStart = 14695981039346656037ull;
  static constexpr std::uint64_t kDigestPrime = 1099511628211ull;

  const std::function<bool(FrameReport&&)>& onFrame_;
  StoredReport& report_;
  std::vector<Level> levels_;  // the first depth_ are open
  std::size_t depth_ = 0;
  bool sawFrames_ = false;
  bool sawPlugin_ = false;
  std::size_t frameDepth_ = 0;   // the level of the frame's own object
  json frame_;                   // the frame being built
  std::vector<json*> building_;  // its containers being filled, innermost last
  std::string text_;             // the value outside the frames being kept
  std::size_t textSize_ = 0;     // its whole length
  std::uint64_t textDigest_ = kDigestStart;
  std::string scratch_;  // TextOf's, its room kept from value to value
  nlohmann::detail::serializer<json> serializer_{nlohmann::detail::output_adapter<char>(scratch_),
                                                 ' ', json::error_handler_t::replace};
};

}  // namespace

std::string ReportName(const std::string& path) {
  return path == kStandardInput ? "<stdin>" : path;
}

ReportReadResult ReadReportStream(std::istream& in, const std::string& name,
                                  const std::function<bool(FrameReport&&)>& onFrame) {
  ReportReadResult result;
  StoredReport report;
  try {
    ReportSax reader(onFrame, report);
    json::sax_parse(in, &reader);
    reader.Finish();
  } catch (const Stopped&) {
    result.error = name + ": the reading was stopped";
    return result;
  } catch (const NotAReport& fault) {
    result.error = name + ": not a report of zelvar-rig: " + fault.what;
    return result;
  } catch (const NotJson& fault) {
    result.error = name + ": cannot read the report: " + fault.what;
    return result;
  } catch (const json::exception& fault) {
    result.error = name + ": cannot read the report: " + Reason(fault);
    return result;
  }
  if (in.bad()) {
    result.error = name + ": cannot read the report";
    return result;
  }
  result.report = std::move(report);
  return result;
}

ReportReadResult ReadReportFrames(const std::string& path,
                                  const std::function<bool(FrameReport&&)>& onFrame) {
  const std::string name = ReportName(path);
  if (path == kStandardInput) {
    return ReadReportStream(std::cin, name, onFrame);
  }
  ReportReadResult result;
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    result.error = name + ": cannot read the report: it is a folder";
    return result;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    result.error = name + ": cannot open the report";
    return result;
  }
  return ReadReportStream(file, name, onFrame);
}

ReportReadResult ReadReportFile(const std::string& path) {
  std::vector<FrameReport> frames;
  ReportReadResult result = ReadReportFrames(path, [&](FrameReport&& frame) {
    frames.push_back(std::move(frame));
    return true;
  });
  if (result.report) {
    result.report->frames = std::move(frames);
  }
  return result;
}

}  // namespace runner
