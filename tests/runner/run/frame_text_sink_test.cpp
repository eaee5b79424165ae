#include "runner/run/frame_text_sink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "runner/outputs/csv_writer.h"
#include "runner/outputs/json_writer.h"

namespace runner {
namespace {

// 40 frames of a chain of three vertebrae turning about Y through 180 degrees and on (so that the
// CSV's Euler filter carries the angles from frame to frame), each frame with a log line and a
// warning.
RigReport TurningChain() {
  RigReport report;
  report.sceneName = "turning.json";
  report.firstFrame = 1;
  report.lastFrame = 40;
  for (int frame = 1; frame <= 40; ++frame) {
    FrameReport& kept = report.frames.emplace_back();
    kept.frame = frame;
    kept.log.push_back({16, "frame " + std::to_string(frame)});
    kept.warnings.push_back({"a warning of frame " + std::to_string(frame)});
    for (int i = 0; i < 3; ++i) {
      const double degrees = 9.0 * frame + 20.0 * i;
      const double principal = std::remainder(degrees, 360.0);
      const double half = degrees * M_PI / 360.0;
      VertebraPose pose;
      pose.name = "v" + std::to_string(i);
      pose.percentage = 50.0 * i;
      pose.position = {0.1 * frame, 1.0 * i, 0.0};
      pose.rotation = {0.0, std::sin(half), 0.0, std::cos(half)};
      // The host's angles: Y past 90 degrees turns into X and Z of 180.
      pose.rotationDegrees =
          std::fabs(principal) <= 90.0
              ? Vector3{0.0, principal, 0.0}
              : Vector3{180.0, std::copysign(180.0, principal) - principal, 180.0};
      pose.written = true;
      pose.chain = "rig.SplineBlob";
      pose.onCurve = true;
      kept.vertebrae.push_back(pose);
    }
  }
  return report;
}

// Through the sink, with one thread or several and a queue shorter than the run, the JSON and the
// CSV are the text their writers write when handed the frames directly.
TEST(FrameTextSink, WritesWhatTheWriterWritesDirectly) {
  const RigReport report = TurningChain();
  std::ostringstream jsonDirect, csvDirect;
  JsonWriter jsonDirectWriter(jsonDirect);
  CsvWriter csvDirectWriter(csvDirect);
  Replay(report, jsonDirectWriter);
  Replay(report, csvDirectWriter);
  for (int threads : {1, 4}) {
    std::ostringstream json, csv;
    JsonWriter jsonWriter(json);
    CsvWriter csvWriter(csv);
    FrameTextSink jsonSink(jsonWriter, threads, 3);
    FrameTextSink csvSink(csvWriter, threads, 3);
    SinkList sinks;
    sinks.Add(jsonSink);
    sinks.Add(csvSink);
    Replay(report, sinks);
    EXPECT_EQ(json.str(), jsonDirect.str()) << threads << " threads";
    EXPECT_EQ(csv.str(), csvDirect.str()) << threads << " threads";
  }
  // The filter did carry the angles: a turn past 180 degrees is written as such.
  EXPECT_NE(csvDirect.str().find(",0,189,0,"), std::string::npos) << csvDirect.str();
}

// A run with no frames, and a sink that hears two runs.
TEST(FrameTextSink, RunsWithoutFramesAndOneAfterAnother) {
  RigReport empty = TurningChain();
  empty.frames.clear();
  const RigReport turning = TurningChain();
  std::ostringstream direct;
  JsonWriter directWriter(direct);
  Replay(empty, directWriter);
  Replay(turning, directWriter);
  std::ostringstream through;
  JsonWriter writer(through);
  {
    FrameTextSink sink(writer, 2);
    Replay(empty, sink);
    Replay(turning, sink);
  }
  EXPECT_EQ(through.str(), direct.str());
}

}  // namespace
}  // namespace runner
