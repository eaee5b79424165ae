#include "runner/compare/report_reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "runner/outputs/json_writer.h"
#include "tests/runner/rig_process.h"

namespace runner {
namespace {

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string ReportFile(const std::string& name, const std::string& text) {
  const std::filesystem::path path = rigtest::TemporaryFolder() / name;
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

// Doubles whose shortest digits are easy to get wrong come back with the same bits; a value that
// was not finite was written as null and comes back as NaN.
TEST(ReportReading, ReadsBackTheNumbersWrittenToTheBit) {
  const double tricky[] = {0.1 + 0.2,
                           5e-324,
                           std::numeric_limits<double>::max(),
                           -0.0,
                           1.0 / 3.0,
                           1e21,
                           123456789012345678.0,
                           2.2250738585072014e-308,
                           -1.0000000000000002,
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           100.0,
                           7.0e-7,
                           0.30000000000000004};
  RigReport report;
  report.sceneName = "rig.json";
  report.pluginName = "ZelvarPlugin";
  report.pluginVersion = "1.7";
  report.pluginFile = "ZelvarSpline.so";
  report.setupLog = {{16, "set up"}, {8, "a \"quoted\" line"}};
  FrameReport frame;
  frame.frame = -3;
  VertebraPose pose;
  pose.name = "vertebra0";
  pose.percentage = tricky[0];
  pose.position = {tricky[1], tricky[2], tricky[3]};
  pose.rotation = {tricky[4], tricky[5], tricky[6], tricky[7]};
  pose.rotationDegrees = {tricky[8], tricky[9], tricky[10]};
  pose.scaling = {tricky[11], tricky[12], tricky[13]};
  pose.written = true;
  frame.vertebrae.push_back(pose);
  frame.log.push_back({8, "a message"});
  report.frames.push_back(frame);

  const ReportReadResult read = ReadReportFile(ReportFile("tricky.json", RigReportJson(report)));
  ASSERT_TRUE(read.report) << read.error;
  ASSERT_EQ(read.report->frames.size(), 1u);
  const FrameReport& back = read.report->frames[0];
  EXPECT_EQ(back.frame, -3);
  ASSERT_EQ(back.vertebrae.size(), 1u);
  const VertebraPose& got = back.vertebrae[0];
  const double values[] = {got.percentage,         got.position[0],        got.position[1],
                           got.position[2],        got.rotation[0],        got.rotation[1],
                           got.rotation[2],        got.rotation[3],        got.rotationDegrees[0],
                           got.rotationDegrees[1], got.rotationDegrees[2], got.scaling[0],
                           got.scaling[1],         got.scaling[2]};
  for (std::size_t i = 0; i < std::size(tricky); ++i) {
    if (std::isfinite(tricky[i])) {
      EXPECT_TRUE(SameBits(values[i], tricky[i])) << i << ": " << values[i];
    } else {
      EXPECT_TRUE(std::isnan(values[i])) << i;
    }
  }
  EXPECT_TRUE(got.written);
  EXPECT_EQ(got.name, "vertebra0");
  ASSERT_EQ(back.log.size(), 1u);
  EXPECT_EQ(back.log[0].message, "a message");
  EXPECT_EQ(read.report->metadata.at("plugin.name"), "\"ZelvarPlugin\"");
  EXPECT_EQ(read.report->metadata.at("scene"), "\"rig.json\"");
  // The values outside the frames as compact JSON text.
  EXPECT_EQ(read.report->metadata.at("setupLog"),
            R"([{"message":"set up","severity":16},{"message":"a \"quoted\" line","severity":8}])");
  EXPECT_EQ(read.report->metadata.at("warnings"), "[]");
}

// What is not a report is refused, naming the file and what is wrong.
TEST(ReportReading, RefusesWhatIsNotAReport) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  const std::string vertebra =
      R"({"name": "v", "percentage": 1.0, "position": [0.0, 0.0, 0.0],
          "quaternion": [0.0, 0.0, 0.0, 1.0], "rotationDegrees": [0.0, 0.0, 0.0],
          "scaling": [1.0, 1.0, 1.0], "written": true})";
  auto withVertebra = [&](const std::string& one) {
    return R"({"frames": [{"frame": 1, "log": [], "vertebrae": [)" + one +
           R"(]}], "plugin": {"name": "P"}})";
  };
  const Case cases[] = {
      {"empty", "", "cannot read the report: parse error"},
      {"malformed", "{\"frames\": [", "cannot read the report: parse error"},
      {"a scene", R"({"objects": [], "frames": 1})",
       "not a report of zelvar-rig: frames is not an array"},
      {"an array", "[1, 2]", "not a report of zelvar-rig: it has no"},
      {"a frame that is a number", R"({"frames": [1], "plugin": {}})",
       "not a report of zelvar-rig: frames[0] is not an object"},
      {"a frame beyond the frame numbers", R"({"frames": [{"frame": 3000000000}], "plugin": {}})",
       "not a report of zelvar-rig: frames[0].frame is not a frame number"},
      {"a frame without vertebrae", R"({"frames": [{"frame": 1}], "plugin": {}})",
       "not a report of zelvar-rig: frames[0] has no \"vertebrae\""},
      {"a short position", withVertebra(rigtest::Replace(vertebra, "[0.0, 0.0, 0.0]", "[0.0]")),
       "not a report of zelvar-rig: frames[0].vertebrae[0].position is not 3 numbers"},
      {"text for a number", withVertebra(rigtest::Replace(vertebra, "1.0,", "\"1\",")),
       "not a report of zelvar-rig: frames[0].vertebrae[0].percentage is not a number"},
      {"deep", std::string(100, '[') + std::string(100, ']'),
       "not a report of zelvar-rig: it is nested more than 16 levels deep"},
  };
  EXPECT_TRUE(ReadReportFile(ReportFile("one.json", withVertebra(vertebra))).report);
  for (const Case& c : cases) {
    const std::string path = ReportFile("broken.json", c.text);
    const ReportReadResult read = ReadReportFile(path);
    EXPECT_FALSE(read.report) << c.name;
    EXPECT_EQ(read.error.rfind(path + ": " + c.error, 0), 0u) << c.name << ": " << read.error;
  }
  EXPECT_EQ(ReadReportFile("/nonexistent/report.json").error,
            "/nonexistent/report.json: cannot open the report");
  EXPECT_EQ(ReadReportFile(rigtest::TemporaryFolder().string()).error,
            rigtest::TemporaryFolder().string() + ": cannot read the report: it is a folder");
}

// Hand-made or damaged reports hold what zelvar-rig never writes: each is refused, naming the
// place, rather than read as something else (a wrapped integer, a key's last copy, a 0).
TEST(ReportReading, RefusesWhatNoReportHolds) {
  const std::string vertebra =
      R"({"name": "v", "percentage": 1.0, "position": [0.0, 0.0, 0.0],
          "quaternion": [0.0, 0.0, 0.0, 1.0], "rotationDegrees": [0.0, 0.0, 0.0],
          "scaling": [1.0, 1.0, 1.0], "written": true})";
  // A report of one frame, with `frameKey` and `logLine` put into it and `top` after its plug-in.
  auto report = [&](const std::string& frameKey, const std::string& logLine,
                    const std::string& top = "", const std::string& one = "") {
    return R"({"frames": [{)" + frameKey + R"("frame": 1, "log": [)" + logLine +
           R"(], "vertebrae": [)" + (one.empty() ? vertebra : one) +
           R"(]}], "plugin": {"name": "P"})" + top + "}";
  };
  // Eleven objects of a hundred values each, outside the frames.
  std::string manyValues = ", \"more\": {";
  for (int group = 0; group < 11; ++group) {
    manyValues += (group == 0 ? "\"g" : ", \"g") + std::to_string(group) + "\": {";
    for (int i = 0; i < 100; ++i) {
      manyValues += (i == 0 ? "\"k" : ", \"k") + std::to_string(i) + "\": 0";
    }
    manyValues += "}";
  }
  manyValues += "}";
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // after "<path>: not a report of zelvar-rig: "
  };
  const Case cases[] = {
      {"a severity beyond a double's conversion",
       report("", R"({"message": "m", "severity": 1e300})"),
       "frames[0].log[0].severity is not a severity"},
      {"a severity beyond 32 bits", report("", R"({"message": "m", "severity": 4294967312})"),
       "frames[0].log[0].severity is not a severity"},
      {"a severity with a fraction", report("", R"({"message": "m", "severity": 8.5})"),
       "frames[0].log[0].severity is not a severity"},
      {"a log line without its message", report("", R"({"severity": 8})"),
       "frames[0].log[0] has no \"message\""},
      {"a frame number beyond 64 signed bits",
       rigtest::Replace(report("", ""), "\"frame\": 1", "\"frame\": 18446744073709551615"),
       "frames[0].frame is not a frame number"},
      {"a key of a frame twice", report("\"frame\": 2, ", ""),
       "frames[0] holds the key \"frame\" twice"},
      {"a key of a vertebra twice",
       report(
           "", "", "",
           rigtest::Replace(vertebra, "\"written\": true", "\"written\": true, \"name\": \"w\"")),
       "frames[0].vertebrae[0] holds the key \"name\" twice"},
      {"a key of the document twice", report("", "", R"(, "scene": "a", "scene": "b")"),
       "the report holds the key \"scene\" twice"},
      {"a number that is too small for a double",
       report("", "", "", rigtest::Replace(vertebra, "1.0,", "1e-400,")),
       "frames[0].vertebrae[0].percentage is 1e-400, too small for a double"},
      {"a long list for a position",
       report("", "", "",
              rigtest::Replace(vertebra, "[0.0, 0.0, 0.0]", "[0.0, 0.0, 0.0, 0.0, 0.0]")),
       "frames[0].vertebrae[0].position is not a list of numbers"},
      {"many values outside the frames", report("", "", manyValues),
       "it holds more than 1000 values outside its frames"},
  };
  for (const Case& c : cases) {
    const std::string path = ReportFile("damaged.json", c.text);
    const ReportReadResult read = ReadReportFile(path);
    EXPECT_FALSE(read.report) << c.name;
    EXPECT_EQ(read.error, path + ": not a report of zelvar-rig: " + c.error) << c.name;
  }

  // What a report does not hold inside a frame is passed by unread; a long value outside the
  // frames is kept as its length and digest, not as its text.
  const std::string extra(3u << 20, 'x');
  const ReportReadResult read = ReadReportFile(
      ReportFile("extra.json", report(R"("unknown": [[1, 2], {"a": 3}], )", "",
                                      R"(, "extra": [")" + extra + R"("], "setupLog": [])")));
  ASSERT_TRUE(read.report) << read.error;
  EXPECT_EQ(read.report->frames.at(0).vertebrae.size(), 1u);
  EXPECT_EQ(read.report->metadata.at("setupLog"), "[]");
  EXPECT_EQ(read.report->metadata.at("extra").rfind(
                "(" + std::to_string(extra.size() + 4) + " bytes, digest ", 0),
            0u)
      << read.report->metadata.at("extra").substr(0, 80);
}

}  // namespace
}  // namespace runner
