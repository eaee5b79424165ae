// The spline operator evaluated in a whole rig: the table it writes into the blob and the twist
// line of release 1.5.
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

// The table's raw object bytes, so a comparison with the blob is bit for bit instead of number by
// number: a value off in its last bit counts as a difference.
std::vector<unsigned char> BytesOf(const spine::SplineSampleTable& table) {
  std::vector<unsigned char> bytes(sizeof table);
  std::memcpy(bytes.data(), &table, sizeof table);
  return bytes;
}

// Each test gets its own host with a fresh rig of three vertebrae, and runs once for each library
// in the parameter list.
class SplineOperatorTest : public ::testing::TestWithParam<PluginLibrary> {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests may use
    // `wired_.spline` without a null check.
    ASSERT_TRUE(host_.LoadPlugin(GetParam().path).ok);
    spine_ = rig::BuildSpineScene(host_.GetScene(), 3, rig::ShapedSettings());
    wired_ = rig::WireSpine(host_, spine_);
    ASSERT_NE(wired_.spline, nullptr);
    // The log test passes the same 14.5 to ExpectedSplineSamples, so the two must change together.
    ASSERT_TRUE(wired_.spline->SetParameterValue("InitLength", CValue(14.5)));
  }

  host::Host host_;
  rig::SpineScene spine_;
  rig::WiredSpine wired_;
};

// Each row changes the settings of the same rig and evaluates again: the blob follows the
// current values alone.
TEST_P(SplineOperatorTest, BlobHoldsTheTableOfTheCurrentInputs) {
  const struct {
    const char* what;
    bool Scale;
    bool AutomaticTwist;
    double ManualTwist;
    double InitLength;
  } rows[] = {
      {"stretch, automatic twist", true, true, 40.0, 14.5},
      {"stretch, manual twist", true, false, 40.0, 14.5},
      {"no stretch, manual twist", false, false, -75.0, 30.0},
      {"shortest rest length", true, true, 0.0, 0.001},
  };
  // A second curve in the list is not the spline: only the first one is used.
  spine_.curve->CurvePrimitive()->AddCurve(rig::HelixCurve(1.0, 5.0, 2.0));

  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    spine_.settings->SetValue("Scale", CValue(row.Scale));
    spine_.settings->SetValue("AutomaticTwist", CValue(row.AutomaticTwist));
    spine_.settings->SetValue("ManualTwist", CValue(row.ManualTwist));
    wired_.spline->SetParameterValue("InitLength", CValue(row.InitLength));
    // Dropping the writes of the previous rows lets the count of one and `front()` below speak for
    // this row alone.
    host_.Observed().ClearWrites();

    const host::EvaluationReport report = host_.Evaluate();
    EXPECT_EQ(report.failed, 0);

    const spine::SplineSamples expected =
        rig::ExpectedSplineSamples(spine_, row.InitLength, GetParam().release);
    // Fatal, because `front()` on an empty list would be undefined.
    ASSERT_EQ(host_.Observed().blobWrites.size(), 1u);
    const host::BlobWrite& write = host_.Observed().blobWrites.front();
    EXPECT_EQ(write.blob, "rig.SplineBlob");
    ASSERT_EQ(write.bytes.size(), 1792u);
    EXPECT_EQ(rig::HexOf(write.bytes), rig::HexOf(BytesOf(expected.table)));
    // The recorded write and the blob's stored content are separate things; this ties them
    // together.
    EXPECT_EQ(spine_.blob->Bytes(), write.bytes);
  }
}

TEST_P(SplineOperatorTest, Release15LogsTheAutomaticTwistOnEachEvaluation) {
  host_.Evaluate();  // past the operators' Init lines
  for (bool automaticTwist : {true, false}) {
    SCOPED_TRACE(automaticTwist ? "automatic twist" : "manual twist");
    spine_.settings->SetValue("AutomaticTwist", CValue(automaticTwist));
    host_.GetLog().Clear();
    host_.Evaluate();
    // Nothing changes between the two evaluations, so two equal lines show that the twist is
    // logged per evaluation and not per change.
    host_.Evaluate();

    const spine::SplineSamples expected =
        rig::ExpectedSplineSamples(spine_, 14.5, GetParam().release);
    std::vector<std::string> twistLines;
    for (const host::LogEntry& entry : host_.GetLog().Entries()) {
      // Every entry is collected, not just those that look like a twist, so an unrelated log line
      // fails the test as well.
      twistLines.push_back(entry.message);
      EXPECT_EQ(entry.severity, 16);
    }
    if (GetParam().release == spine::Release::V1_5 && automaticTwist) {
      ASSERT_TRUE(expected.automaticTwistDegrees.has_value());
      // The expected text goes through CValue's own conversion, so the test fixes no number format
      // itself.
      const std::string line = CValue(*expected.automaticTwistDegrees).GetAsText().Str();
      EXPECT_EQ(twistLines, std::vector<std::string>(2, line));
    } else {
      // GoogleTest evaluates the streamed message only on failure, when the list has an entry, so
      // `front()` is never called on an empty one.
      EXPECT_TRUE(twistLines.empty()) << twistLines.front();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Libraries, SplineOperatorTest,
                         ::testing::ValuesIn(rig::BuiltPluginLibraries()), rig::LibraryName());

}  // namespace
