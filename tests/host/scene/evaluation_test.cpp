// Evaluation of the scene graph: writers before readers, cycles reported, Init once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/host.h"
#include "sdk/scene/scene.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Bytes = std::vector<unsigned char>;

// Gives each test its own host with the plug-in loaded and five blobs on one rig. Only A starts
// with data. A FixtureCopy writes its input followed by its Tag as one more byte, so a blob's
// bytes spell out the path the data took.
class EvaluationTest : public ::testing::Test {
 protected:
  EvaluationTest() {
    const host::LoadResult result = host_.LoadPlugin(FIXTURE_PLUGIN);
    // EXPECT is used because the ASSERT macros return from the function, which does not compile in
    // a constructor. A failed load is therefore reported while the test body still runs.
    EXPECT_TRUE(result.ok) << result.error;
    rig_ = host_.GetScene().AddObject("rig");
    for (const char* name : {"A", "B", "C", "P", "Q"}) {
      rig_->AddBlob(name);
    }
    const unsigned char seed = 1;
    rig_->FindBlob("A")->SetBytes(&seed, 1);
    host_.GetScene().AddObject("target");
  }

  // Wires a FixtureCopy from `in` to `out` with its Tag set to `tag`.
  host::Operator* Copy(const char* out, const char* in, int tag) {
    // The output comes first in the argument list and the input second, matching the order of the
    // command's own arguments.
    const XSI::CRef op =
        host_.RunCommand("ApplyFixtureCopy", XSI::CValueArray({XSI::CValue(out), XSI::CValue(in)}))
            .returnValue;
    // The cast is unchecked and relies on the command returning a reference to the operator it
    // made. Tests borrow the pointer and never delete it.
    auto* item = static_cast<host::Operator*>(op.GetItem());
    EXPECT_NE(item, nullptr);
    // The Tag is set after the operator is wired, so this has to happen before the evaluation that
    // should use it.
    item->SetParameterValue("Tag", XSI::CValue(tag));
    return item;
  }

  const Bytes& BytesOf(const char* blob) const { return rig_->FindBlob(blob)->Bytes(); }

  host::Host host_;
  host::Object3D* rig_ = nullptr;
};

TEST_F(EvaluationTest, WritersRunBeforeTheirReadersWhateverTheCreationOrder) {
  // Created readers first: target.kine <- C <- B <- A.
  Copy("target.kine.global", "rig.C", 30);
  // Evaluating with only the last link in place makes the host settle an order once. The two
  // operators added next must then be sorted in ahead of it.
  EXPECT_EQ(host_.Evaluate().evaluated, 1);
  Copy("rig.C", "rig.B", 20);
  Copy("rig.B", "rig.A", 10);

  const host::EvaluationReport report = host_.Evaluate();
  EXPECT_EQ(report.evaluated, 3);
  EXPECT_TRUE(report.cyclic.empty());
  // Traced from A = {1}: the copy with Tag 10 gives B = {1, 10}, then Tag 20 gives C = {1, 10,
  // 20}. Running in creation order would have filled C from a still empty B.
  EXPECT_EQ(BytesOf("B"), (Bytes{1, 10}));
  EXPECT_EQ(BytesOf("C"), (Bytes{1, 10, 20}));
  // The kinematic output was written after C was filled: its x is C's byte count.
  EXPECT_EQ(host_.GetScene().FindObject("target")->GlobalTransform().GetTranslation().GetX(), 3.0);

  const auto& writes = host_.Observed().blobWrites;
  // The first evaluation wrote no blob, so both entries come from the second one. The transform
  // was written once in each, hence two entries below, with index 1 being the later.
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].blob, "rig.B");
  EXPECT_EQ(writes[1].blob, "rig.C");
  ASSERT_EQ(host_.Observed().transformWrites.size(), 2u);
  EXPECT_EQ(host_.Observed().transformWrites[1].target, "target.kine.global");
}

TEST_F(EvaluationTest, ACycleIsReportedAndLeftOutWhileTheRestEvaluates) {
  Copy("rig.P", "rig.Q", 1);
  Copy("rig.Q", "rig.P", 2);
  Copy("rig.B", "rig.A", 10);
  // Drops the lines logged while the commands ran, so the list below holds only what evaluation
  // logs.
  host_.GetLog().Clear();

  // Run twice to show that the cycle is in every report but logged only once: the messages below
  // hold a single cycle line for both rounds.
  for (int evaluation = 0; evaluation < 2; ++evaluation) {
    const host::EvaluationReport report = host_.Evaluate();
    EXPECT_EQ(report.evaluated, 1);
    EXPECT_THAT(report.cyclic, ElementsAre("FixtureCopy1", "FixtureCopy2"));
  }
  EXPECT_THAT(host_.GetLog().Messages(),
              ElementsAre(HasSubstr("cycle of ports are not evaluated: FixtureCopy1, FixtureCopy2"),
                          "FixtureCopy_Init called"));
  EXPECT_EQ(host_.GetLog().Entries()[0].severity, host::kSeverityError);
  EXPECT_TRUE(BytesOf("P").empty());
  EXPECT_EQ(BytesOf("B"), (Bytes{1, 10}));
}

TEST_F(EvaluationTest, InitRunsOnTheFirstEvaluationOnlyAndUpdateOnEvery) {
  host::Operator* op = Copy("rig.B", "rig.A", 10);
  // Wiring alone does not initialize the operator.
  EXPECT_EQ(host_.GetLog().Count("FixtureCopy_Init called"), 0);
  for (int evaluation = 0; evaluation < 3; ++evaluation) {
    host_.Evaluate();
  }
  EXPECT_EQ(host_.GetLog().Count("FixtureCopy_Init called"), 1);
  EXPECT_EQ(op->UpdateCount(), 3);
  // Every evaluation rewrites the output whole from the current input.
  EXPECT_EQ(BytesOf("B"), (Bytes{1, 10}));
}

TEST_F(EvaluationTest, AFailedUpdateIsCountedAndLoggedWhileTheRestEvaluates) {
  Copy("rig.B", "rig.A", -1);  // a negative Tag makes the fixture's Update fail
  Copy("rig.C", "rig.A", 20);
  host_.GetLog().Clear();

  const host::EvaluationReport report = host_.Evaluate();
  // A failed operator still counts as evaluated: of the 2 here, 1 failed.
  EXPECT_EQ(report.evaluated, 2);
  EXPECT_EQ(report.failed, 1);
  EXPECT_TRUE(BytesOf("B").empty());
  // This copy reads A and not B, so the other operator's failure cannot reach it.
  EXPECT_EQ(BytesOf("C"), (Bytes{1, 20}));
  // Asserted so that the loop below has an entry to check; with no match it would pass without
  // testing anything.
  ASSERT_EQ(host_.GetLog().Count("FixtureCopy_Update returned failure code 2 for FixtureCopy1"), 1);
  for (const auto& entry : host_.GetLog().Entries()) {
    if (entry.message.find("returned failure") != std::string::npos) {
      EXPECT_EQ(entry.severity, host::kSeverityWarning);
    }
  }
}

TEST_F(EvaluationTest, AnOperatorThatWasNeverConnectedIsNotEvaluated) {
  // CreateOperator makes the operator without wiring it, unlike the command. An operator the
  // command connected to nothing is still initialized, as the unloading test's log shows.
  host::Operator* op = host_.CreateOperator("FixtureCopy");
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(host_.Evaluate().evaluated, 0);
  EXPECT_FALSE(op->IsInitialized());
}

}  // namespace
