#include "runner/compare/report_comparison.h"

#include <gtest/gtest.h>

#include <limits>

namespace runner {
namespace {

// Two frames (1 and 2) of two vertebrae ("v0", "v1") with plain values.
StoredReport TwoFrames() {
  StoredReport report;
  for (int frame = 1; frame <= 2; ++frame) {
    FrameReport record;
    record.frame = frame;
    for (int k = 0; k < 2; ++k) {
      VertebraPose pose;
      pose.name = "v" + std::to_string(k);
      pose.percentage = 50.0 * k;
      pose.position = {0.0, 1.0 + k, 0.5 * frame};
      pose.written = true;
      record.vertebrae.push_back(pose);
    }
    report.frames.push_back(record);
  }
  report.metadata = {{"plugin.name", "\"ZelvarPlugin\""},
                     {"plugin.version", "\"1.7\""},
                     {"plugin.file", "\"ZelvarSpline.so\""},
                     {"scene", "\"rig.json\""}};
  return report;
}

CompareOptions Within(double tolerance, std::size_t differencesShown = 10) {
  CompareOptions options;
  options.tolerance = tolerance;
  options.differencesShown = differencesShown;
  return options;
}

TEST(ReportComparison, EqualReportsAgree) {
  const ReportComparison same = CompareReports(TwoFrames(), TwoFrames(), {});
  EXPECT_TRUE(same.trouble.empty());
  EXPECT_TRUE(same.notes.empty());
  EXPECT_EQ(same.differenceCount, 0u);
  EXPECT_EQ(same.frames, 2u);
  EXPECT_EQ(same.vertebrae, 2u);
}

TEST(ReportComparison, FindsASmallChangeWhereItIsAndATolerancePassesIt) {
  StoredReport changed = TwoFrames();
  changed.frames[1].vertebrae[1].position[1] += 1e-7;
  const ReportComparison exact = CompareReports(TwoFrames(), changed, {});
  ASSERT_EQ(exact.differenceCount, 1u);
  const ValueDifference& found = exact.firstDifferences.at(0);
  EXPECT_EQ(found.frame, 2);
  EXPECT_EQ(found.vertebra, "v1");
  EXPECT_EQ(found.field, "position[1]");
  EXPECT_EQ(found.first, "2.0");
  EXPECT_EQ(found.second, "2.0000001");
  EXPECT_NEAR(found.amount, 1e-7, 1e-15);
  ASSERT_EQ(exact.largest.size(), 1u);
  EXPECT_EQ(exact.largest[0].key, "position");

  EXPECT_EQ(CompareReports(TwoFrames(), changed, Within(1e-6)).differenceCount, 0u);
  EXPECT_EQ(CompareReports(TwoFrames(), changed, Within(1e-8)).differenceCount, 1u);
}

// Each row changes one value of the second report; the comparison finds it or lets it pass.
TEST(ReportComparison, NullsZerosAndTheWrittenFlag) {
  static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    void (*change)(VertebraPose&);
    double tolerance;
    std::size_t differences;
  };
  const Case cases[] = {
      {"a null for a number", [](VertebraPose& p) { p.percentage = nan; }, 1e9, 1},
      {"-0.0 for 0.0, bit for bit", [](VertebraPose& p) { p.position[0] = -0.0; }, 0.0, 1},
      {"-0.0 for 0.0 within a tolerance", [](VertebraPose& p) { p.position[0] = -0.0; }, 1e-12, 0},
      {"not written", [](VertebraPose& p) { p.written = false; }, 1e9, 1},
  };
  for (const Case& c : cases) {
    StoredReport changed = TwoFrames();
    c.change(changed.frames[0].vertebrae[0]);
    const ReportComparison comparison = CompareReports(TwoFrames(), changed, Within(c.tolerance));
    EXPECT_EQ(comparison.differenceCount, c.differences) << c.name;
  }
  // Nulls on both sides agree.
  StoredReport a = TwoFrames();
  a.frames[0].vertebrae[0].percentage = nan;
  EXPECT_EQ(CompareReports(a, a, {}).differenceCount, 0u);
}

TEST(ReportComparison, KeepsTheFirstDifferencesInOrderAndTheLargestPerKey) {
  StoredReport changed = TwoFrames();
  for (FrameReport& frame : changed.frames) {
    for (VertebraPose& pose : frame.vertebrae) {
      pose.scaling[2] += 0.25 * frame.frame;
      pose.percentage += 1.0;
    }
  }
  changed.frames[1].vertebrae[0].percentage += 2.0;
  const ReportComparison comparison = CompareReports(TwoFrames(), changed, Within(0.0, 3));
  EXPECT_EQ(comparison.differenceCount, 8u);
  ASSERT_EQ(comparison.firstDifferences.size(), 3u);
  EXPECT_EQ(comparison.firstDifferences[0].field, "percentage");
  EXPECT_EQ(comparison.firstDifferences[1].field, "scaling[2]");
  EXPECT_EQ(comparison.firstDifferences[2].vertebra, "v1");
  ASSERT_EQ(comparison.largest.size(), 2u);
  EXPECT_EQ(comparison.largest[0].key, "percentage");
  EXPECT_EQ(comparison.largest[0].frame, 2);
  EXPECT_EQ(comparison.largest[0].vertebra, "v0");
  EXPECT_EQ(comparison.largest[1].key, "scaling");
  EXPECT_EQ(comparison.largest[1].frame, 2);
  EXPECT_EQ(comparison.largest[1].amount, 0.5);
}

// Reports whose frames or vertebrae differ cannot be compared; the trouble names which.
TEST(ReportComparison, DifferentFramesOrVertebraeAreTroubleNamingWhich) {
  struct Case {
    const char* name;
    void (*change)(StoredReport&);
    const char* trouble;
  };
  const Case cases[] = {
      {"a frame fewer", [](StoredReport& r) { r.frames.pop_back(); },
       "the frames differ: A has 2 frames (1 to 2), B has 1 frame (1 to 1)"},
      {"other frames", [](StoredReport& r) { r.frames[1].frame = 3; },
       "the frames differ: the frame at position 2 is frame 2 in A and frame 3 in B"},
      {"a vertebra fewer", [](StoredReport& r) { r.frames[1].vertebrae.pop_back(); },
       "frame 2: the vertebrae differ: A has 2, B has 1"},
      {"another vertebra", [](StoredReport& r) { r.frames[0].vertebrae[1].name = "tail1"; },
       "frame 1: the vertebrae differ: vertebra 2 is \"v1\" in A and \"tail1\" in B"},
  };
  for (const Case& c : cases) {
    StoredReport changed = TwoFrames();
    c.change(changed);
    EXPECT_EQ(CompareReports(TwoFrames(), changed, {}).trouble, c.trouble) << c.name;
  }
}

// What is not a frame's value (the plug-in, the scene, a version, the logs) is a note, not a
// difference; reports of different plug-ins are compared all the same.
TEST(ReportComparison, OtherPluginsSceneAndLogsAreNotes) {
  StoredReport other = TwoFrames();
  other.metadata["plugin.version"] = "\"1.5\"";
  other.metadata["plugin.file"] = "\"Zelvar.so\"";
  other.metadata["scene"] = "\"copy.json\"";
  other.metadata["version"] = "\"2.0\"";
  other.frames[1].log.push_back({8, "another line"});
  other.frames[0].vertebrae[0].position[2] = 7.0;
  const ReportComparison comparison = CompareReports(TwoFrames(), other, {});
  EXPECT_EQ(comparison.differenceCount, 1u);
  ASSERT_EQ(comparison.notes.size(), 4u);
  EXPECT_EQ(comparison.notes[0],
            "the reports are of different plug-ins, A of ZelvarPlugin 1.7 (ZelvarSpline.so) and B "
            "of ZelvarPlugin 1.5 (Zelvar.so); they are compared all the same");
  EXPECT_EQ(comparison.notes[1], "\"scene\" differs: \"rig.json\" in A, \"copy.json\" in B");
  EXPECT_EQ(comparison.notes[2], "\"version\" differs: (none) in A, \"2.0\" in B");
  EXPECT_EQ(comparison.notes[3], "the host's log differs in 1 frame, first in frame 2");
}

}  // namespace
}  // namespace runner
