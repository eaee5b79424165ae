// A rig run in process, through a built plug-in library: where vertebrae are reported on a closed
// curve, a report reused from frame to frame, and what a long run keeps.
#include "runner/run/rig_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runner/rig_sink.h"
#include "runner/scene/scene_reader.h"
#include "tests/runner/rig_process.h"
#include "tests/runner/run/flipping_rig.h"

namespace runner {
namespace {

SceneDescription ReadScene(const std::string& text) {
  const SceneReadResult read = ReadSceneText(text, "test scene");
  EXPECT_TRUE(read.scene) << read.error;
  return read.scene.value_or(SceneDescription{});
}

// A spine of `vertebrae` on a cubic curve through `points`, the vertebrae spread by percentage
// from `from` to `to`; the base's Y axis points along +X, the way the curves below start.
std::string SpineScene(const std::string& points, int vertebrae, double from, double to,
                       const std::string& target = R"({"name": "target"})") {
  return R"({
    "objects": [{"name": "rig"}, {"name": "base", "rotation": [0, 0, -90]}, )" +
         target + R"(],
    "curves": [{"name": "spine", "points": [)" +
         points + R"(]}],
    "properties": [{"owner": "rig", "name": "SpineProperties", "parameters": {
      "Scale": false, "Y_Weight": 1.0, "XZ_Weight": 1.0, "ScaleY": {"fcurve": [[0, 1]]},
      "ScaleXZ": {"fcurve": [[0, 1]]}, "AutomaticTwist": true, "ManualTwist": 0.0,
      "IDControled": false, "DoScaleAlongCurve": false, "VertebraScale": 1.0,
      "VertebraCount": )" +
         std::to_string(vertebrae) + R"(, "ScaleAlongCurve": {"fcurve": [[0, 1]]}}}],
    "blobs": [{"owner": "rig", "name": "SplineBlob"}],
    "commands": [{"command": "ApplyZelvarSpline",
                  "arguments": ["rig.SplineBlob", "spine.crvlist", "spine.kine.global",
                                "base.kine.global", "target.kine.global",
                                "rig.SpineProperties"]}],
    "vertebrae": {"count": )" +
         std::to_string(vertebrae) + R"(, "curve": "spine", "blob": "rig.SplineBlob",
                  "properties": "rig.SpineProperties", "placement": "percentage",
                  "from": )" +
         std::to_string(from) + R"(, "to": )" + std::to_string(to) + R"(}
  })";
}

RigReport RunToTheEnd(const SceneDescription& scene, RunOptions options = {}) {
  options.pluginPath = rigtest::FirstPluginPath();
  ReportCollector collector;
  const RunOutcome outcome = RunRig(scene, "test scene", options, collector);
  EXPECT_EQ(outcome.exitCode, kExitSuccess) << outcome.error;
  return collector.Report();
}

// On a closed curve the start and the end are one point. A vertebra put at 100 % is reported at
// 100 %, one put at 0 % at 0 %: the curve's direction there, along which the rig turns the
// vertebra's Y axis, tells the two apart, and where the curve closes smoothly (the same direction
// at both ends) the vertebra before it in the chain does.
TEST(RigRun, ClosedCurveReportsEachVertebraWhereThePlugInPutIt) {
  struct Case {
    const char* name;
    const char* points;
    int vertebrae;
    double from;
    double to;
  };
  const Case cases[] = {
      // Leaves along +X, comes back along -Y.
      {"a corner at the seam", "[0, 0, 0], [6, 0, 0], [6, 6, 0], [0, 6, 0], [0, 0, 0]", 5, 0, 100},
      {"one vertebra at the end", "[0, 0, 0], [6, 0, 0], [6, 6, 0], [0, 6, 0], [0, 0, 0]", 1, 100,
       100},
      // Leaves and comes back along +X.
      {"a smooth seam",
       "[0, 0, 0], [2, 0, 0], [4, 3, 0], [0, 5, 0], [-4, 3, 0], [-2, 0, 0], [0, 0, 0]", 5, 0, 100},
      {"a chain from the end back to the start",
       "[0, 0, 0], [6, 0, 0], [6, 6, 0], [0, 6, 0], [0, 0, 0]", 5, 100, 0},
      {"a chain from the end back to the start of a smooth seam",
       "[0, 0, 0], [2, 0, 0], [4, 3, 0], [0, 5, 0], [-4, 3, 0], [-2, 0, 0], [0, 0, 0]", 5, 100, 0},
  };
  for (const Case& c : cases) {
    const RigReport report =
        RunToTheEnd(ReadScene(SpineScene(c.points, c.vertebrae, c.from, c.to)));
    ASSERT_EQ(report.frames.size(), 1u) << c.name;
    const std::vector<VertebraPose>& vertebrae = report.frames[0].vertebrae;
    ASSERT_EQ(vertebrae.size(), static_cast<std::size_t>(c.vertebrae)) << c.name;
    for (int i = 0; i < c.vertebrae; ++i) {
      const double put =
          c.vertebrae == 1 ? c.from : c.from + (c.to - c.from) * i / (c.vertebrae - 1);
      EXPECT_NEAR(vertebrae[static_cast<std::size_t>(i)].percentage, put, 1e-6)
          << c.name << ", vertebra " << i;
    }
  }
}

// Chains that share a closed circle, whose seam is smooth: each vertebra at the seam is reported
// where its own operator put it, whichever chain came before it, placed by percentage (two chains
// up, one down) or by index.
TEST(RigRun, ChainsSharingAClosedCurveReportTheirOwnPlaces) {
  const std::string byPercentage =
      rigtest::ReadText(RUNNER_FIXTURES_DIR "/closed_circle_chains.json");
  // VertebraScale 2.5 puts vertebra n at 25 n percent: the last at the seam.
  std::string byIndex =
      rigtest::Replace(byPercentage, R"("IDControled": false)", R"("IDControled": true)");
  byIndex = rigtest::Replace(byIndex, R"("VertebraScale": 1.0)", R"("VertebraScale": 2.5)");
  byIndex = rigtest::Replace(byIndex, R"(, "from": 100, "to": 0)", "");
  for (int chain = 0; chain < 3; ++chain) {
    byIndex = rigtest::Replace(byIndex, R"("placement": "percentage")", R"("placement": "id")");
  }
  const std::vector<double> up = {0, 25, 50, 75, 100};
  const std::vector<double> down = {100, 75, 50, 25, 0};
  struct Case {
    const char* name;
    std::string scene;
    std::vector<std::vector<double>> chains;
  };
  const Case cases[] = {
      {"by percentage", byPercentage, {up, up, down}},
      {"by index", byIndex, {up, up, up}},
  };
  for (const Case& c : cases) {
    const RigReport report = RunToTheEnd(ReadScene(c.scene));
    ASSERT_EQ(report.frames.size(), 1u) << c.name;
    const std::vector<VertebraPose>& vertebrae = report.frames[0].vertebrae;
    ASSERT_EQ(vertebrae.size(), 15u) << c.name;
    for (std::size_t i = 0; i < vertebrae.size(); ++i) {
      EXPECT_NEAR(vertebrae[i].percentage, c.chains[i / 5][i % 5], 1e-9)
          << c.name << ", " << vertebrae[i].name;
    }
  }
}

void ExpectSameFrame(const FrameReport& a, const FrameReport& b) {
  ASSERT_EQ(a.frame, b.frame);
  ASSERT_EQ(a.vertebrae.size(), b.vertebrae.size()) << "frame " << a.frame;
  for (std::size_t i = 0; i < a.vertebrae.size(); ++i) {
    const VertebraPose& p = a.vertebrae[i];
    const VertebraPose& q = b.vertebrae[i];
    EXPECT_EQ(p.name, q.name);
    EXPECT_EQ(p.percentage, q.percentage) << p.name << ", frame " << a.frame;
    EXPECT_EQ(p.position, q.position) << p.name << ", frame " << a.frame;
    EXPECT_EQ(p.rotation, q.rotation) << p.name << ", frame " << a.frame;
    EXPECT_EQ(p.scaling, q.scaling) << p.name << ", frame " << a.frame;
    EXPECT_EQ(p.written, q.written) << p.name << ", frame " << a.frame;
  }
  ASSERT_EQ(a.marks.size(), b.marks.size()) << "frame " << a.frame;
  for (std::size_t i = 0; i < a.marks.size(); ++i) {
    EXPECT_EQ(a.marks[i].label, b.marks[i].label);
    EXPECT_EQ(a.marks[i].position, b.marks[i].position) << "frame " << a.frame;
  }
  EXPECT_EQ(a.curvePoints, b.curvePoints) << "frame " << a.frame;
  ASSERT_EQ(a.log.size(), b.log.size()) << "frame " << a.frame;
  for (std::size_t i = 0; i < a.log.size(); ++i) {
    EXPECT_EQ(a.log[i].message, b.log[i].message) << "frame " << a.frame;
  }
  ASSERT_EQ(a.warnings.size(), b.warnings.size()) << "frame " << a.frame;
  for (std::size_t i = 0; i < a.warnings.size(); ++i) {
    EXPECT_EQ(a.warnings[i].message, b.warnings[i].message) << "frame " << a.frame;
  }
}

// A run evaluates every frame into one reused report; nothing of an earlier frame may stay in it.
// The tail's curve moves and its vertebrae pass from one stretch of the curve to the next; an
// unfilled second spine logs and writes nothing on every frame.
TEST(RigRun, AReusedReportHoldsWhatAFreshOneWould) {
  const SceneReadResult read = ReadSceneFile(ZELVAR_SOURCE_DIR "/examples/tail_by_index.json");
  ASSERT_TRUE(read.scene) << read.error;
  RunOptions options;
  options.pluginPath = rigtest::FirstPluginPath();
  options.curveSamples = 9;
  const RigReport streamed = RunToTheEnd(*read.scene, options);

  RunOutcome outcome;
  std::unique_ptr<Rig> rig = Rig::Start(*read.scene, "test scene", options, outcome);
  ASSERT_NE(rig, nullptr) << outcome.error;
  ASSERT_EQ(streamed.frames.size(), 48u);
  for (const FrameReport& frame : streamed.frames) {
    ExpectSameFrame(frame, rig->Evaluate(frame.frame));
  }
}

// A curve that stood still for some frames and then moves is measured as it stands in each
// frame: the places of frame 4 are those a run of frame 4 alone finds.
TEST(RigRun, ACurveThatStartsToMoveIsMeasuredAsItNowStands) {
  SceneDescription scene = ReadScene(SpineScene(
      R"([0, 0, 0], [{"keys": [[1, 0], [3, 0], [4, 2]], "interpolation": "linear"}, 3, 0], )"
      R"([0, 7, 0], [0, 10, 0])",
      5, 0, 100));
  RunOptions options;
  options.pluginPath = rigtest::FirstPluginPath();
  auto percentagesAt = [&](int first, int last) {
    RunOutcome outcome;
    std::unique_ptr<Rig> rig = Rig::Start(scene, "test scene", options, outcome);
    EXPECT_NE(rig, nullptr) << outcome.error;
    std::vector<double> percentages;
    FrameReport report;
    for (int frame = first; rig != nullptr && frame <= last; ++frame) {
      rig->Evaluate(frame, report);
    }
    for (const VertebraPose& pose : report.vertebrae) {
      percentages.push_back(pose.percentage);
    }
    return percentages;
  };
  const std::vector<double> afterStillFrames = percentagesAt(1, 4);
  ASSERT_EQ(afterStillFrames.size(), 5u);
  EXPECT_EQ(afterStillFrames, percentagesAt(4, 4));
  // The still frames measure the curve as it stood.
  EXPECT_EQ(percentagesAt(1, 3), percentagesAt(3, 3));
}

// However many frames a run has, the host's log holds one frame's lines and the ending lists at
// most kMaxListedWarnings warnings of the checks, and counts the rest. The target turns by
// 20 degrees every second frame, but its quaternion changes sign each time, so that the twisted
// vertebrae swing round by more than 90 degrees on every other frame (flips a frame apart, which
// no run of frames folds into one); a second chain reads a blob that nothing fills, so that it
// logs on every frame.
TEST(RigRun, ALongRunKeepsOneFramesLogAndCountsTheWarningsItDoesNotList) {
  const int frames = 1200;
  const std::string target =
      R"({"name": "target", "translation": [0, 10, 0], "quaternion": {"keys": [)" +
      FlippingQuaternionKeys(frames) + R"(], "interpolation": "constant"}})";
  SceneDescription scene =
      ReadScene(SpineScene("[0, 0, 0], [0, 3, 0], [0, 7, 0], [0, 10, 0]", 5, 0, 100, target));
  scene.objects[1].transform = TransformDescription{};  // the base's Y axis along the curve
  scene.frames = {1, frames};
  AddUnfilledBlobVertebra(scene);

  RunOptions options;
  options.pluginPath = rigtest::FirstPluginPath();
  RunOutcome outcome;
  std::unique_ptr<Rig> rig = Rig::Start(scene, "test scene", options, outcome);
  ASSERT_NE(rig, nullptr) << outcome.error;
  const std::size_t setupWarnings = rig->WarningCount();
  std::size_t frameWarnings = 0;
  FrameReport report;
  for (int frame = 1; frame <= frames; ++frame) {
    rig->Evaluate(frame, report);
    frameWarnings += report.warnings.size();
    ASSERT_EQ(rig->GetHost().GetLog().Entries().size(), report.log.size()) << "frame " << frame;
    // Each frame logs the unlinked vertebra's line once (the 1.5 library also logs its twist; the
    // first frame also has the operators' Init lines).
    std::size_t unlinkedLines = 0;
    for (const LogLine& line : report.log) {
      unlinkedLines += line.message == "NOT LINKED!" ? 1 : 0;
    }
    ASSERT_EQ(unlinkedLines, 1u) << "frame " << frame;
  }
  ASSERT_GT(frameWarnings, Rig::kMaxListedWarnings + 100);
  EXPECT_EQ(rig->WarningCount(), setupWarnings + frameWarnings);
  const RigEnding ending = rig->Finish();
  // The frames' warnings name their frame; the last one counts those left out.
  std::size_t listed = 0;
  for (const RigWarning& warning : ending.warnings) {
    listed += warning.message.find(", frame ") != std::string::npos ? 1 : 0;
  }
  EXPECT_LE(listed, 2 * Rig::kMaxListedWarnings);
  EXPECT_EQ(ending.warnings.back().message,
            std::to_string(frameWarnings - listed) +
                " more warnings of the frames are not listed: only the first " +
                std::to_string(Rig::kMaxListedWarnings) +
                " of the evaluations and of the checks are");
}

// A run asked to stop ends before its next frame, says so, and sends no ending.
TEST(RigRun, ARunAskedToStopEndsBeforeItsNextFrame) {
  class StopAfter : public RigSink {
   public:
    StopAfter(std::atomic<bool>& stop, int frames) : stop_(stop), frames_(frames) {}
    void Begin(const RigHeader&) override {}
    void Frame(const FrameReport&) override {
      if (++seen == frames_) {
        stop_ = true;
      }
    }
    void End(const RigEnding&) override { ended = true; }
    int seen = 0;
    bool ended = false;

   private:
    std::atomic<bool>& stop_;
    int frames_;
  };
  SceneDescription scene =
      ReadScene(SpineScene("[0, 0, 0], [3, 0, 0], [7, 0, 0], [10, 0, 0]", 2, 0, 100));
  scene.frames = {1, 10};
  std::atomic<bool> stop{false};
  RunOptions options;
  options.pluginPath = rigtest::FirstPluginPath();
  options.stop = &stop;
  StopAfter sink(stop, 3);
  const RunOutcome outcome = RunRig(scene, "test scene", options, sink);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(sink.seen, 3);
  EXPECT_FALSE(sink.ended);

  stop = false;
  StopAfter never(stop, 0);
  EXPECT_FALSE(RunRig(scene, "test scene", options, never).stopped);
  EXPECT_EQ(never.seen, 10);
  EXPECT_TRUE(never.ended);
}

}  // namespace
}  // namespace runner
