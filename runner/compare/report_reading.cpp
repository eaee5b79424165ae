#include "runner/compare/report_reading.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include <nlohmann/json.hpp>

namespace runner {
namespace {

using nlohmann::json;

// A report nests five levels; anything far deeper is not one, and is not read into memory.
constexpr int kMaxReportNesting = 16;

// Raised while reading: the document is JSON but not a report; `what` says where and why.
struct NotAReport {
  std::string what;
};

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
  const json& number = Require(value, "frame", place);
  if (!number.is_number_integer() || number.get<std::int64_t>() < INT32_MIN ||
      number.get<std::int64_t>() > INT32_MAX) {
    throw NotAReport{place + ".frame is not a frame number"};
  }
  frame.frame = static_cast<int>(number.get<std::int64_t>());
  const json& vertebrae = ReadArray(Require(value, "vertebrae", place), place + ".vertebrae");
  for (std::size_t i = 0; i < vertebrae.size(); ++i) {
    frame.vertebrae.push_back(
        ReadVertebra(vertebrae[i], place + ".vertebrae[" + std::to_string(i) + "]"));
  }
  if (value.contains("log")) {
    for (const json& line : ReadArray(value.at("log"), place + ".log")) {
      if (!line.is_object()) {
        throw NotAReport{place + ".log holds a line that is not an object"};
      }
      LogLine log;
      log.severity = line.value("severity", 0);
      log.message = line.value("message", std::string());
      frame.log.push_back(std::move(log));
    }
  }
  return frame;
}

// The document's values other than the frames, by path, as JSON text.
void CollectMetadata(const json& value, const std::string& place,
                     std::map<std::string, std::string>& metadata) {
  if (value.is_object() && !value.empty()) {
    for (const auto& item : value.items()) {
      CollectMetadata(item.value(), place.empty() ? item.key() : place + "." + item.key(),
                      metadata);
    }
    return;
  }
  metadata[place] = value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string Reason(const json::exception& error) {
  const std::string what = error.what();
  const std::size_t tag = what.find("] ");
  return what.rfind("[json.exception.", 0) == 0 && tag != std::string::npos ? what.substr(tag + 2)
                                                                            : what;
}

}  // namespace

ReportReadResult ReadReportFrames(const std::string& path,
                                  const std::function<bool(FrameReport&&)>& onFrame) {
  ReportReadResult result;
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    result.error = path + ": cannot read the report: it is a folder";
    return result;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    result.error = path + ": cannot open the report";
    return result;
  }
  StoredReport report;
  std::string topKey;
  std::size_t frames = 0;
  struct Stopped {};
  // Each frame is handed on as soon as its object ends, and dropped from the document, so that
  // memory holds no more than a frame of JSON.
  auto watch = [&](int depth, json::parse_event_t event, json& parsed) {
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        depth >= kMaxReportNesting) {
      throw NotAReport{"it is nested more than " + std::to_string(kMaxReportNesting) +
                       " levels deep"};
    }
    if (event == json::parse_event_t::key && depth == 1) {
      topKey = parsed.get<std::string>();
    }
    if (event == json::parse_event_t::object_end && depth == 2 && topKey == "frames") {
      if (!onFrame(ReadFrame(parsed, "frames[" + std::to_string(frames++) + "]"))) {
        throw Stopped{};
      }
      return false;
    }
    return true;
  };
  try {
    const json document = json::parse(file, watch);
    if (!document.is_object() || !document.contains("frames") ||
        !document.at("frames").is_array() || !document.contains("plugin")) {
      throw NotAReport{"it has no \"frames\" and \"plugin\""};
    }
    if (!document.at("frames").empty()) {
      throw NotAReport{"frames[" + std::to_string(frames) + "] is not an object"};
    }
    for (const auto& item : document.items()) {
      if (item.key() != "frames") {
        CollectMetadata(item.value(), item.key(), report.metadata);
      }
    }
  } catch (const Stopped&) {
    result.error = path + ": the reading was stopped";
    return result;
  } catch (const NotAReport& fault) {
    result.error = path + ": not a report of zelvar-rig: " + fault.what;
    return result;
  } catch (const json::exception& fault) {
    result.error = path + ": cannot read the report: " + Reason(fault);
    return result;
  }
  if (file.bad()) {
    result.error = path + ": cannot read the report";
    return result;
  }
  result.report = std::move(report);
  return result;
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
