// The vertebra operator evaluated in a whole rig: each vertebra where the placement puts it, and
// nothing written while the blob holds no complete table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "sdk/scene/value.h"
#include "tests/plugin/plugin_library.h"
#include "tests/plugin/spine_rig.h"

namespace {

using rig::PluginLibrary;
using XSI::CValue;

constexpr int kVertebraCount = 12;

// SetUp only loads the library and builds the scene. Each test then picks its wiring: the whole
// spine, where the spline operator fills the blob, or the vertebrae alone, where the test controls
// the blob's content. In both, `wired_.vertebrae[i]` belongs to "vertebra" i, which the
// index-based comparisons rely on.
class VertebraOperatorTest : public ::testing::TestWithParam<PluginLibrary> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host_.LoadPlugin(GetParam().path).ok);
    spine_ = rig::BuildSpineScene(host_.GetScene(), kVertebraCount, rig::ShapedSettings());
  }

  // The spline operator and every vertebra operator.
  void WireWholeSpine() {
    wired_ = rig::WireSpine(host_, spine_);
    ASSERT_NE(wired_.spline, nullptr);
    wired_.spline->SetParameterValue("InitLength", CValue(14.5));
  }

  // Vertebra operators only: nothing writes the blob.
  void WireVertebraeOnly() {
    for (int i = 0; i < kVertebraCount; ++i) {
      host::Operator* op = rig::ReturnedOperator(
          host_.RunCommand("ApplyZelvarVertebra", rig::VertebraCommandArguments(i)));
      ASSERT_NE(op, nullptr);
      // With 12 vertebrae, number 0 gets exactly 0 and number 11 exactly 100. Unlike WireSpine,
      // this wiring sets no ID on the operator.
      op->SetParameterValue("Percentage", CValue(rig::VertebraPercentage(i, kVertebraCount)));
      wired_.vertebrae.push_back(op);
    }
  }

  // Hex text of the doubles' bits, so comparing two results is exact and has no tolerance.
  std::vector<std::string> VertebraTransforms() const {
    std::vector<std::string> transforms;
    for (const host::Object3D* vertebra : spine_.vertebrae) {
      transforms.push_back(rig::HexOf(vertebra->GlobalTransform()));
    }
    return transforms;
  }

  host::Host host_;
  rig::SpineScene spine_;
  rig::WiredSpine wired_;
};

// The rows cross the two ways to find a vertebra's place with the two ways to scale it. All rows
// share one rig, so each sets all three settings it varies and inherits nothing from the row
// before.
TEST_P(VertebraOperatorTest, EachVertebraIsPlacedFromTheBlobsTable) {
  WireWholeSpine();
  const struct {
    const char* what;
    bool IDControled;
    bool DoScaleAlongCurve;
    double VertebraScale;
  } rows[] = {
      {"by percentage, shaped scale", false, true, 0.9},
      {"by percentage, plain scale", false, false, 1.1},
      {"by index, shaped scale", true, true, 0.85},
      {"by index, plain scale past the end", true, false, 1.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    spine_.settings->SetValue("IDControled", CValue(row.IDControled));
    spine_.settings->SetValue("DoScaleAlongCurve", CValue(row.DoScaleAlongCurve));
    spine_.settings->SetValue("VertebraScale", CValue(row.VertebraScale));
    host_.Observed().ClearWrites();
    const host::EvaluationReport report = host_.Evaluate();
    EXPECT_EQ(report.failed, 0);
    // Exactly one write per vertebra; fatal, because the loop below indexes the list up to
    // `kVertebraCount`.
    ASSERT_EQ(host_.Observed().transformWrites.size(), static_cast<std::size_t>(kVertebraCount));

    // The table is read back from the blob instead of computed afresh, so this test judges the
    // placement alone; whether the table itself is right is the spline operator test's concern.
    spine::SplineSampleTable table;
    // Must hold before the copy, which reads `sizeof table` bytes from the blob.
    ASSERT_EQ(spine_.blob->Bytes().size(), sizeof table);
    std::memcpy(&table, spine_.blob->Bytes().data(), sizeof table);
    for (int i = 0; i < kVertebraCount; ++i) {
      SCOPED_TRACE("vertebra " + std::to_string(i));
      const host::TransformWrite& write = host_.Observed().transformWrites[i];
      // Comparing the target name by index also requires the writes to arrive in vertebra order.
      EXPECT_EQ(write.target, "vertebra" + std::to_string(i) + ".kine.global");
      EXPECT_EQ(rig::HexOf(write.transform),
                rig::HexOf(rig::ExpectedVertebraTransform(spine_, *wired_.vertebrae[i], table,
                                                          GetParam().release)));
    }
  }
}

TEST_P(VertebraOperatorTest, PercentageMattersOnlyWhenNotControledByID) {
  WireWholeSpine();
  for (bool idControled : {true, false}) {
    SCOPED_TRACE(idControled ? "IDControled" : "by percentage");
    spine_.settings->SetValue("IDControled", CValue(idControled));
    for (host::Operator* op : wired_.vertebrae) {
      // All vertebrae get the same percentage, so the two snapshots differ in nothing but the step
      // from 10 to 73.5.
      op->SetParameterValue("Percentage", CValue(10.0f));
    }
    host_.Evaluate();
    const std::vector<std::string> before = VertebraTransforms();
    for (host::Operator* op : wired_.vertebrae) {
      op->SetParameterValue("Percentage", CValue(73.5f));
    }
    host_.Evaluate();
    const std::vector<std::string> after = VertebraTransforms();
    if (idControled) {
      // Under ID control the transforms must stay the same to the last bit.
      EXPECT_EQ(after, before);
    } else {
      // Unequal lists need just one vertebra to differ; this does not show that each of them
      // moved.
      EXPECT_NE(after, before);
    }
  }
}

TEST_P(VertebraOperatorTest, EmptyBlobLogsNotLinkedOnEachEvaluationAndWritesNothing) {
  WireVertebraeOnly();
  host_.Evaluate();
  const host::EvaluationReport report = host_.Evaluate();
  // The report covers the second evaluation alone: 12 operators, with no spline operator among
  // them.
  EXPECT_EQ(report.evaluated, kVertebraCount);
  EXPECT_EQ(report.failed, 0);
  // The log is not cleared in between, so both evaluations count: 2 * 12 = 24 lines. An unlinked
  // blob is logged but is not a failed evaluation.
  EXPECT_EQ(host_.GetLog().Count("NOT LINKED!"), 2 * kVertebraCount);
  EXPECT_TRUE(host_.Observed().transformWrites.empty());
}

// A blob shorter than a table is not read at all; a longer one is read for its first 1792 bytes.
TEST_P(VertebraOperatorTest, BlobOfAnotherSizeIsReadOnlyWhenItHoldsAWholeTable) {
  WireVertebraeOnly();
  // Stands in for the spline operator, which is not wired here: the library computes the table
  // from the same scene, and the test puts its bytes into the blob by hand.
  spine::SplineSamples written = rig::ExpectedSplineSamples(spine_, 14.5, GetParam().release);
  std::vector<unsigned char> tableBytes(sizeof written.table);
  std::memcpy(tableBytes.data(), &written.table, sizeof written.table);

  for (std::size_t size :
       {std::size_t{1}, std::size_t{1024}, std::size_t{1791}, std::size_t{1800}}) {
    SCOPED_TRACE("blob of " + std::to_string(size) + " bytes");
    std::vector<unsigned char> bytes = tableBytes;
    // Cuts the table short for 1, 1024 and 1791 bytes, the last missing a single byte. For 1800 it
    // keeps all 1792 and appends eight 0xee bytes.
    bytes.resize(size, 0xee);
    spine_.blob->SetBytes(bytes.data(), bytes.size());
    // Log and writes are cleared for each size, so the counts below belong to one evaluation.
    host_.GetLog().Clear();
    host_.Observed().ClearWrites();
    const host::EvaluationReport report = host_.Evaluate();
    EXPECT_EQ(report.failed, 0);

    if (size < 1792) {
      const std::string line = "NOT LINKED! The blob holds " + std::to_string(size) +
                               " bytes; a spline sample table needs 1792.";
      // One line per vertebra, naming the actual size, for example 1024.
      EXPECT_EQ(host_.GetLog().Count(line), kVertebraCount);
      EXPECT_TRUE(host_.Observed().transformWrites.empty());
    } else {
      // Expects complete silence, which relies on 1800 coming last: anything an operator logs only
      // on its first evaluation falls into an earlier, cleared pass.
      EXPECT_EQ(host_.GetLog().Entries().size(), 0u);
      ASSERT_EQ(host_.Observed().transformWrites.size(), static_cast<std::size_t>(kVertebraCount));
      for (int i = 0; i < kVertebraCount; ++i) {
        // Compared with the table as computed, not with the blob's bytes, so the 0xee tail must
        // have no effect on the placement.
        EXPECT_EQ(rig::HexOf(host_.Observed().transformWrites[i].transform),
                  rig::HexOf(rig::ExpectedVertebraTransform(spine_, *wired_.vertebrae[i],
                                                            written.table, GetParam().release)))
            << "vertebra " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Libraries, VertebraOperatorTest,
                         ::testing::ValuesIn(rig::BuiltPluginLibraries()), rig::LibraryName());

}  // namespace
