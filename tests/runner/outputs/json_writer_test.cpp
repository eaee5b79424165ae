#include "runner/outputs/json_writer.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>

namespace runner {
namespace {

using nlohmann::json;

json LogDocument(const std::vector<LogLine>& lines) {
  json array = json::array();
  for (const LogLine& line : lines) {
    array.push_back({{"severity", line.severity}, {"message", line.message}});
  }
  return array;
}

// The report as one document, the way the library lays it out.
json Document(const RigReport& report) {
  json frames = json::array();
  for (const FrameReport& frame : report.frames) {
    json vertebrae = json::array();
    for (const VertebraPose& pose : frame.vertebrae) {
      vertebrae.push_back({{"name", pose.name},
                           {"percentage", pose.percentage},
                           {"position", pose.position},
                           {"rotationDegrees", pose.rotationDegrees},
                           {"quaternion", pose.rotation},
                           {"scaling", pose.scaling},
                           {"written", pose.written}});
    }
    frames.push_back(
        {{"frame", frame.frame}, {"vertebrae", vertebrae}, {"log", LogDocument(frame.log)}});
  }
  json warnings = json::array();
  for (const RigWarning& warning : report.warnings) {
    warnings.push_back(warning.message);
  }
  return {{"scene", report.sceneName},
          {"plugin",
           {{"name", report.pluginName},
            {"version", report.pluginVersion},
            {"file", report.pluginFile}}},
          {"setupLog", LogDocument(report.setupLog)},
          {"frames", frames},
          {"teardownLog", LogDocument(report.teardownLog)},
          {"warnings", warnings},
          {"version", ZELVAR_VERSION}};
}

// The streamed report is byte for byte the library's dump of the whole document: numbers of every
// size, values that are not finite (null), names and messages that need escapes or are not UTF-8,
// empty lists, a vertebra not written.
TEST(JsonWriter, StreamsWhatTheWholeDocumentDumps) {
  RigReport report;
  report.sceneName = "scenes/\"odd\" name.json";
  report.pluginName = "ZelvarPlugin";
  report.pluginVersion = "1.7";
  report.pluginFile = "ZelvarSpline.so";
  report.setupLog = {{16, "ZelvarSpline_Init called"}};
  FrameReport first;
  first.frame = -3;
  VertebraPose pose;
  pose.name = "vert\tebra \xc3\xa9";
  pose.percentage = 14.285714149475098;
  pose.position = {0.0, -0.0, 1e-5};
  pose.rotation = {1e300, -2.5e-308, 0.1, std::numeric_limits<double>::quiet_NaN()};
  pose.rotationDegrees = {std::numeric_limits<double>::infinity(), 123456789.0, -1.0 / 3.0};
  pose.scaling = {1.0, 2.0, 1e16};
  pose.written = true;
  first.vertebrae = {pose, pose};
  first.vertebrae[1].name = "vertebra1";
  first.vertebrae[1].written = false;
  // Names at the edges of those copied without escapes: the first and last printable characters,
  // a quote, a backslash, a control character, DEL.
  for (const char* name : {" ~", "a\"b", "back\\slash", "ctl\x01", "del\x7f", ""}) {
    first.vertebrae.push_back(pose);
    first.vertebrae.back().name = name;
  }
  first.log = {{16, "NOT LINKED!"}, {2, "bad \xff byte"}};
  FrameReport second;
  second.frame = 2147483647;
  report.frames = {first, second};
  report.teardownLog = {{16, "ZelvarPlugin has been unloaded."}};
  report.warnings = {{"flip: \"vertebra1\", frame 2"}};

  EXPECT_EQ(RigReportJson(report),
            Document(report).dump(2, ' ', false, json::error_handler_t::replace) + "\n");
  report.frames.clear();
  EXPECT_EQ(RigReportJson(report),
            Document(report).dump(2, ' ', false, json::error_handler_t::replace) + "\n");
}

// A number is formatted once while it stays the same from frame to frame: numbers that stay,
// change, change back, turn from 0 to -0 or to NaN and back, on a chain that grows and shrinks,
// come out as the whole document dumps them.
TEST(JsonWriter, NumbersKeptFromFrameToFrameAreTheFramesOwn) {
  RigReport report;
  const double values[] = {
      0.1, 0.0, -0.0, 0.1, 1e-7, std::numeric_limits<double>::quiet_NaN(), 1e-7, 2.0 / 3.0, 0.1};
  const std::size_t chainSizes[] = {2, 3, 1, 3};
  int frameNumber = 0;
  for (const double value : values) {
    for (const std::size_t size : chainSizes) {
      FrameReport frame;
      frame.frame = frameNumber++;
      for (std::size_t i = 0; i < size; ++i) {
        VertebraPose pose;
        pose.name = "v" + std::to_string(i);
        pose.percentage = 50.0;  // the same in every frame
        pose.position = {value, static_cast<double>(i), value * frame.frame};
        pose.rotation = {value, 0.5, -value, 1.0};
        pose.rotationDegrees = {static_cast<double>(frame.frame), value, 90.0};
        pose.scaling = {1.0, 1.0 + value, 1.0};
        pose.written = true;
        frame.vertebrae.push_back(pose);
      }
      report.frames.push_back(frame);
    }
  }
  EXPECT_EQ(RigReportJson(report),
            Document(report).dump(2, ' ', false, json::error_handler_t::replace) + "\n");
}

}  // namespace
}  // namespace runner
