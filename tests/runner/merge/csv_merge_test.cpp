#include "runner/merge/csv_merge.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/runner/rig_process.h"

namespace runner {
namespace {

const std::string kHeading =
    "frame,name,place,position_x,position_y,position_z,quaternion_x,quaternion_y,quaternion_z,"
    "quaternion_w,rotation_x,rotation_y,rotation_z,scaling_x,scaling_y,scaling_z\n";

// A row of vertebra `name` in `frame` at height `y`, turned by `z` degrees about Z.
std::string Row(int frame, const std::string& name, double y, const std::string& z) {
  return std::to_string(frame) + "," + name + ",50," + "0," + std::to_string(y) +
         ",0,0,0,0,1,0,0," + z + ",1,1,1\n";
}

MergeOutcome Merge(const std::vector<std::string>& texts, std::string& merged) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    paths.push_back(rigtest::SceneFile("chunk" + std::to_string(i) + ".csv", texts[i]));
  }
  std::ostringstream out;
  const MergeOutcome outcome = MergeCsvChunks(paths, out);
  merged = out.str();
  return outcome;
}

// A later chunk's filter starts afresh: its angles are moved by whole turns to go on from the
// frame before it, as the whole run's filter has them. A quoted name is copied as it is.
TEST(CsvMerge, ALaterChunksAnglesGoOnFromTheFrameBeforeIt) {
  const std::string quoted = "\"v, \"\"the\"\"\nsecond\"";
  const std::string first = kHeading + Row(1, "v0", 1, "170") + Row(1, quoted, 2, "10") +
                            Row(2, "v0", 1, "185") + Row(2, quoted, 2, "-10");
  const std::string second = kHeading + Row(3, "v0", 1, "-160") + Row(3, quoted, 2, "-20") +
                             Row(4, "v0", 1, "-150") + Row(4, quoted, 2, "-30");
  const std::string whole = kHeading + Row(1, "v0", 1, "170") + Row(1, quoted, 2, "10") +
                            Row(2, "v0", 1, "185") + Row(2, quoted, 2, "-10") +
                            Row(3, "v0", 1, "200") + Row(3, quoted, 2, "-20") +
                            Row(4, "v0", 1, "210") + Row(4, quoted, 2, "-30");
  std::string merged;
  const MergeOutcome outcome = Merge({second, first}, merged);
  ASSERT_EQ(outcome.kind, MergeOutcome::Kind::kMerged) << outcome.error;
  EXPECT_EQ(merged, whole);
  EXPECT_EQ(outcome.first, 1);
  EXPECT_EQ(outcome.last, 4);
  EXPECT_EQ(outcome.chunks, 2u);

  // Frames shared by two chunks agree as rotations, whatever turns their filters gave them.
  const std::string overlapping = kHeading + Row(2, "v0", 1, "-175") + Row(2, quoted, 2, "-10") +
                                  Row(3, "v0", 1, "-160") + Row(3, quoted, 2, "-20") +
                                  Row(4, "v0", 1, "-150") + Row(4, quoted, 2, "-30");
  const MergeOutcome overlap = Merge({first, overlapping}, merged);
  ASSERT_EQ(overlap.kind, MergeOutcome::Kind::kMerged) << overlap.error;
  EXPECT_EQ(merged, whole);
}

// Each row is a set of chunks that cannot be merged, and what is said.
TEST(CsvMerge, RefusesChunksThatDoNotMakeOneRun) {
  const std::string one = kHeading + Row(1, "v0", 1, "0") + Row(2, "v0", 1, "0");
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    MergeOutcome::Kind kind;
    std::string error;  // found in the error
  };
  const Case cases[] = {
      {"a gap",
       {one, kHeading + Row(4, "v0", 1, "0")},
       MergeOutcome::Kind::kImpossible,
       "frame 3 is in no chunk: "},
      {"an overlap that differs",
       {one, kHeading + Row(2, "v0", 1.5, "0")},
       MergeOutcome::Kind::kDisagree,
       "disagree where they overlap: frame 2: vertebra v0, position_y: 1.000000 and 1.500000"},
      {"an overlap whose angles differ",
       {one, kHeading + Row(2, "v0", 1, "1")},
       MergeOutcome::Kind::kDisagree,
       "rotation_z: 0 and 1 (as rotations)"},
      {"other headings",
       {one, "frame,name,place\n3,v0,50\n"},
       MergeOutcome::Kind::kImpossible,
       "have different headings"},
      {"other vertebrae",
       {one, kHeading + Row(3, "v1", 1, "0")},
       MergeOutcome::Kind::kImpossible,
       "frame 3 has other vertebrae than frame 2"},
      {"frames out of order",
       {kHeading + Row(2, "v0", 1, "0") + Row(1, "v0", 1, "0")},
       MergeOutcome::Kind::kImpossible,
       "frame 1 follows frame 2"},
      {"a short row",
       {kHeading + "1,v0,50\n"},
       MergeOutcome::Kind::kImpossible,
       "line 2 has 3 fields, the heading 16"},
      {"not a CSV of zelvar-rig",
       {"{\"frames\": []}"},
       MergeOutcome::Kind::kImpossible,
       "not a CSV of zelvar-rig"},
  };
  for (const Case& c : cases) {
    std::string merged;
    const MergeOutcome outcome = Merge(c.chunks, merged);
    EXPECT_EQ(outcome.kind, c.kind) << c.name << ": " << outcome.error;
    EXPECT_NE(outcome.error.find(c.error), std::string::npos) << c.name << ": " << outcome.error;
  }
}

}  // namespace
}  // namespace runner
