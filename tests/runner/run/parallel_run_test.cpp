// A run's frames on several threads: every report the same as one rig's evaluating each frame in
// turn, whatever the number of jobs, and a rig that starts in the middle of a run knows when it
// cannot tell its state.
#include "runner/run/parallel_run.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runner/outputs/csv_writer.h"
#include "runner/outputs/json_writer.h"
#include "runner/rig_sink.h"
#include "runner/run/rig_run.h"
#include "runner/scene/scene_reader.h"
#include "tests/runner/rig_process.h"
#include "tests/runner/run/flipping_rig.h"

namespace runner {
namespace {

SceneDescription ReadFixture(const std::string& name) {
  const SceneReadResult read = ReadSceneFile(std::string(RUNNER_FIXTURES_DIR) + "/" + name);
  EXPECT_TRUE(read.scene) << read.error;
  return read.scene.value_or(SceneDescription{});
}

SceneDescription ReadScene(const std::string& text) {
  const SceneReadResult read = ReadSceneText(text, "test scene");
  EXPECT_TRUE(read.scene) << read.error;
  return read.scene.value_or(SceneDescription{});
}

struct Ran {
  RunOutcome outcome;
  RigReport report;
  std::string json;  // written by the run's text writers, as zelvar-rig has them written
  std::string csv;
};

Ran RunWithJobs(const SceneDescription& scene, int jobs) {
  RunOptions options;
  options.pluginPath = rigtest::FirstPluginPath();
  options.jobs = jobs;
  std::ostringstream json, csv;
  JsonWriter jsonWriter(json);
  CsvWriter csvWriter(csv);
  options.frameTexts = {&jsonWriter, &csvWriter};
  Ran ran;
  ReportCollector collector;
  ran.outcome = RunRig(scene, "test scene", options, collector);
  ran.report = collector.Report();
  ran.json = json.str();
  ran.csv = csv.str();
  return ran;
}

// The CSV that a writer handed the kept report's frames writes.
std::string ReportCsv(const RigReport& report) {
  std::ostringstream out;
  CsvWriter writer(out);
  Replay(report, writer);
  return out.str();
}

// The scene of tests/runner/fixtures/chunk_boundaries.json without the keyed quaternion that the
// host refuses at frame 16.
SceneDescription ChunkBoundariesAllTaken() {
  SceneDescription scene = ReadFixture("chunk_boundaries.json");
  scene.objects[1].transform = TransformDescription{};
  return scene;
}

// 300 frames of a target that flips every other frame, a vertebra that no spline operator fills
// (never written: its pose is the one it had before) and a misspelt parameter that the plug-in
// reads: more warnings than the ending lists, and a missing read told once.
SceneDescription ManyWarnings() {
  const std::string keys = FlippingQuaternionKeys(300);
  SceneDescription scene = ReadScene(rigtest::Replace(
      rigtest::Replace(rigtest::kRig, R"({"name": "target")",
                       R"({"name": "target", "translation": [0, 10, 0], "quaternion": {"keys": [)" +
                           keys + R"(], "interpolation": "constant"})"),
      R"("Y_Weight")", R"("Y_Weigth")"));
  scene.frames = {1, 300};
  AddUnfilledBlobVertebra(scene);
  return scene;
}

// Each scene's report with 2, 3 and 8 jobs is the one job's: every frame's vertebrae, log and
// warnings (the JSON report holds them all, at full precision), its curve, marks and drivers, the
// ending's warnings and teardown log, and the count of warnings. The JSON and the CSV that the
// run's threads make from its chunks (their Euler filter carried from chunk to chunk, also into
// a rig going on alone) are those of the one job's report.
TEST(ParallelRun, EveryNumberOfJobsGivesTheOneJobsReport) {
  struct Case {
    const char* name;
    SceneDescription scene;
    bool mayGoAlone;  // whether a rig can find it cannot tell its state
  };
  SceneDescription shortRange = ReadFixture("chunk_boundaries.json");
  shortRange.frames = {5, 13};
  SceneDescription negative = ReadFixture("flipping_target.json");
  negative.frames = {-6, 9};  // the flip from frame 1 to 2 crosses the chunk from -6 to 1
  const Case cases[] = {
      {"chunk boundaries", ReadFixture("chunk_boundaries.json"), true},
      {"chunk boundaries, every keyed value taken", ChunkBoundariesAllTaken(), false},
      {"9 frames", shortRange, true},
      {"negative frames", negative, false},
      {"many warnings", ManyWarnings(), true},
  };
  for (const Case& c : cases) {
    const Ran one = RunWithJobs(c.scene, 1);
    ASSERT_EQ(one.outcome.exitCode, kExitSuccess) << c.name << ": " << one.outcome.error;
    ASSERT_FALSE(one.report.frames.empty()) << c.name;
    const std::string oneJson = RigReportJson(one.report);
    const std::string oneCsv = ReportCsv(one.report);
    EXPECT_EQ(one.json, oneJson) << c.name;
    EXPECT_EQ(one.csv, oneCsv) << c.name;
    for (int jobs : {2, 3, 8}) {
      const Ran many = RunWithJobs(c.scene, jobs);
      const std::string what = std::string(c.name) + ", " + std::to_string(jobs) + " jobs";
      ASSERT_EQ(many.outcome.exitCode, kExitSuccess) << what << ": " << many.outcome.error;
      EXPECT_EQ(RigReportJson(many.report), oneJson) << what;
      EXPECT_TRUE(many.json == oneJson) << what << ": the run's JSON differs";
      EXPECT_TRUE(many.csv == oneCsv) << what << ": the run's CSV differs";
      EXPECT_EQ(many.outcome.warningCount, one.outcome.warningCount) << what;
      ASSERT_EQ(many.report.frames.size(), one.report.frames.size()) << what;
      for (std::size_t i = 0; i < one.report.frames.size(); ++i) {
        const FrameReport& a = one.report.frames[i];
        const FrameReport& b = many.report.frames[i];
        EXPECT_EQ(b.curvePoints, a.curvePoints) << what << ", frame " << a.frame;
        EXPECT_EQ(b.curveName, a.curveName) << what << ", frame " << a.frame;
        ASSERT_EQ(b.marks.size(), a.marks.size()) << what << ", frame " << a.frame;
        for (std::size_t m = 0; m < a.marks.size(); ++m) {
          EXPECT_EQ(b.marks[m].position, a.marks[m].position) << what;
          EXPECT_EQ(b.marks[m].rotation, a.marks[m].rotation) << what;
          EXPECT_EQ(b.marks[m].axes, a.marks[m].axes) << what;
        }
        ASSERT_EQ(b.drivers.size(), a.drivers.size()) << what;
        for (std::size_t d = 0; d < a.drivers.size(); ++d) {
          EXPECT_EQ(b.drivers[d].base, a.drivers[d].base) << what;
          EXPECT_EQ(b.drivers[d].target, a.drivers[d].target) << what;
        }
      }
      if (!c.mayGoAlone) {
        EXPECT_FALSE(many.outcome.aloneFrom.has_value()) << what;
      }
    }
  }
}

// A rig that has not evaluated the frame before a frame catches up with the keyed values of that
// frame, and then measures it as a rig that evaluated every frame in turn does; where the host
// refused a keyed value in the frame before, it says it cannot tell.
TEST(ParallelRun, ARigThatResumesMeasuresAsOneThatEvaluatedEveryFrame) {
  const SceneDescription scene = ReadFixture("chunk_boundaries.json");
  RunOptions options;
  options.pluginPath = rigtest::FirstPluginPath();
  RunOutcome outcome;
  std::unique_ptr<Rig> whole = Rig::Start(scene, "test scene", options, outcome);
  ASSERT_NE(whole, nullptr) << outcome.error;
  std::vector<FrameReport> every(25);
  for (int frame = 1; frame <= 24; ++frame) {
    whole->Evaluate(frame, every[static_cast<std::size_t>(frame)]);
  }

  struct Step {
    int frame;
    bool follows;  // the rig evaluated the frame before
    bool exact;    // what Resume says
  };
  // Frame 16's keyed base quaternion blends to no direction: the host keeps the one before.
  const Step steps[] = {{9, false, true}, {10, true, true}, {14, false, true}, {17, false, false}};
  std::unique_ptr<Rig> rig = Rig::Start(scene, "test scene", options, outcome);
  ASSERT_NE(rig, nullptr) << outcome.error;
  FrameReport report;
  FrameFindings findings;
  for (const Step& step : steps) {
    EXPECT_EQ(rig->Follows(step.frame), step.follows) << "frame " << step.frame;
    EXPECT_EQ(rig->Resume(step.frame), step.exact) << "frame " << step.frame;
    rig->Measure(step.frame, report, findings);
    EXPECT_TRUE(rig->LastEvaluationWhole()) << "frame " << step.frame;
    if (!step.exact) {
      continue;
    }
    const FrameReport& expected = every[static_cast<std::size_t>(step.frame)];
    ASSERT_EQ(report.vertebrae.size(), expected.vertebrae.size());
    for (std::size_t i = 0; i < expected.vertebrae.size(); ++i) {
      const VertebraPose& a = expected.vertebrae[i];
      const VertebraPose& b = report.vertebrae[i];
      EXPECT_EQ(b.position, a.position) << "frame " << step.frame << ", vertebra " << i;
      EXPECT_EQ(b.rotation, a.rotation) << "frame " << step.frame << ", vertebra " << i;
      EXPECT_EQ(b.percentage, a.percentage) << "frame " << step.frame << ", vertebra " << i;
    }
    // The Init lines of the rig's first evaluation are not in the frame it measures.
    ASSERT_EQ(report.log.size(), expected.log.size()) << "frame " << step.frame;
    for (std::size_t i = 0; i < expected.log.size(); ++i) {
      EXPECT_EQ(report.log[i].message, expected.log[i].message) << "frame " << step.frame;
    }
  }
}

// A vertebra that no spline operator fills is not written: what it shows is whatever it held
// before, which a rig that skipped frames cannot know.
TEST(ParallelRun, AnUnwrittenVertebraMakesAnEvaluationNotWhole) {
  RunOptions options;
  options.pluginPath = rigtest::FirstPluginPath();
  RunOutcome outcome;
  std::unique_ptr<Rig> rig = Rig::Start(ManyWarnings(), "test scene", options, outcome);
  ASSERT_NE(rig, nullptr) << outcome.error;
  FrameReport report;
  FrameFindings findings;
  EXPECT_TRUE(rig->Resume(20));
  rig->Measure(20, report, findings);
  EXPECT_FALSE(rig->LastEvaluationWhole());
}

}  // namespace
}  // namespace runner
