#include "runner/compare/report_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runner/rig_process.h"

namespace runner {
namespace {

// A report of the tail example's 48 frames, written by the built zelvar-rig.
std::string TailReport() {
  const std::string path = (rigtest::TemporaryFolder() / "tail.json").string();
  const rigtest::RigRun run =
      rigtest::RunRig("examples/tail_by_index.json --quiet --json '" + path + "'");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return path;
}

TEST(ReportStream, HandsOverTheFramesReadingTheWholeReportGives) {
  const std::string path = TailReport();
  const ReportReadResult whole = ReadReportFile(path);
  ASSERT_TRUE(whole.report) << whole.error;
  ReportStream stream(path);
  std::vector<int> frames;
  FrameReport frame;
  while (stream.Next(frame)) {
    ASSERT_LT(frames.size(), whole.report->frames.size());
    const FrameReport& expected = whole.report->frames[frames.size()];
    EXPECT_EQ(frame.vertebrae.size(), expected.vertebrae.size());
    EXPECT_EQ(frame.vertebrae.back().position, expected.vertebrae.back().position);
    frames.push_back(frame.frame);
  }
  EXPECT_EQ(frames.size(), 48u);
  EXPECT_EQ(frames.back(), 48);
  ASSERT_TRUE(stream.Result().report) << stream.Result().error;
  EXPECT_EQ(stream.Result().report->metadata, whole.report->metadata);
  EXPECT_FALSE(stream.Next(frame));  // the end stays the end
}

// A stream left after its first frame stops its reading: its reader waits on a full queue and
// must be let go, or this test hangs.
TEST(ReportStream, LeftEarlyItStopsReading) {
  const std::string path = TailReport();
  FrameReport frame;
  {
    ReportStream stream(path);
    ASSERT_TRUE(stream.Next(frame));
  }
  EXPECT_EQ(frame.frame, 1);
}

TEST(ReportStream, AReportThatCannotBeReadEndsItsFramesWithItsError) {
  ReportStream stream("/nonexistent/report.json");
  FrameReport frame;
  EXPECT_FALSE(stream.Next(frame));
  EXPECT_EQ(stream.Result().error, "/nonexistent/report.json: cannot open the report");
}

}  // namespace
}  // namespace runner
