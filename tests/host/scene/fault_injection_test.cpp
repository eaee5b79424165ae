// Refused SDK calls: each returns a failure and changes nothing, and the plug-in carries on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "host/host.h"
#include "sdk/scene/scene.h"

namespace {

using ::testing::ElementsAre;

// Takes no host: the path is looked up in the calling thread's current host, so one must be alive.
// The status of Set is dropped, so a bad path shows only when the reference is used.
XSI::CRef Resolve(const char* path) {
  XSI::CRef ref;
  ref.Set(path);
  return ref;
}

TEST(FaultInjectionTest, ARefusedCallFailsAndChangesNothing) {
  // One refusable call: the name the host knows it by, a way to make it, and a check that it left
  // no trace. attempt runs twice for each row, first refused and then allowed.
  struct Row {
    const char* call;
    std::function<XSI::CStatus()> attempt;
    std::function<bool(const host::Host&)> unchanged;
  };
  host::Host host;
  host::Object3D* rig = host.GetScene().AddObject("rig");
  host::Blob* blob = rig->AddBlob("Blob");
  const unsigned char bytes[] = {1, 2, 3};
  XSI::MATH::CTransformation moved;
  // Moved away from the origin so that a write that slipped through would differ from the zero
  // translation the row checks for.
  moved.SetTranslation({5.0, 0.0, 0.0});

  // The first two rows resolve their references inside attempt, which itself uses CRef::Set. They
  // work because only the row's own call is refused at that moment. The last row has no host state
  // to compare, since Set changes only a local reference, so its check is just true.
  const Row rows[] = {
      {"UserDataBlob::PutValue",
       [&] { return XSI::UserDataBlob(Resolve("rig.Blob")).PutValue(bytes, 3); },
       [&](const host::Host& h) { return blob->IsEmpty() && h.Observed().blobWrites.empty(); }},
      {"KinematicState::PutTransform",
       [&] {
         return XSI::KinematicState(Resolve("rig.kine")).PutTransform(moved, host::kCurrentTime);
       },
       [&](const host::Host& h) {
         return rig->GlobalTransform().GetTranslation() == XSI::MATH::CVector3() &&
                h.Observed().transformWrites.empty();
       }},
      {"Application::LogMessage", [] { return XSI::Application().LogMessage("hidden"); },
       [](const host::Host& h) { return h.GetLog().Entries().empty(); }},
      {"CRef::Set",
       [] {
         XSI::CRef ref;
         return ref.Set("rig");
       },
       [](const host::Host&) { return true; }},
  };
  for (const Row& row : rows) {
    host.Refuse(row.call);
    EXPECT_FALSE(row.attempt().Succeeded()) << row.call;
    // Has to come before the allowed attempt, which really writes: afterwards the blob holds 3
    // bytes and the first row's check would be false.
    EXPECT_TRUE(row.unchanged(host)) << row.call;
    EXPECT_EQ(host.Observed().refusedCalls.back(), row.call);
    // Lifts the refusal so that it cannot leak into the following rows.
    host.Allow(row.call);
    EXPECT_TRUE(row.attempt().Succeeded()) << row.call << " once allowed again";
  }
  // One entry for each of the four rows, so the allowed attempts were not recorded as refusals.
  EXPECT_EQ(host.Observed().refusedCalls.size(), 4u);
  // Shows that the allowed PutValue stored its bytes and did not merely report success.
  EXPECT_EQ(blob->Bytes().size(), 3u);
}

// The runner tells written states by their write counts, with the host keeping no copies.
TEST(FaultInjectionTest, AStateCountsTheWritesThatWentThroughWhetherOrNotTheyAreRecorded) {
  for (const bool record : {true, false}) {
    host::HostOptions options;
    options.recordWrites = record;
    host::Host host(options);
    host::Object3D* rig = host.GetScene().AddObject("rig");
    // The host's view of the state that sdkState writes through the SDK. It is a reference, so the
    // count read later includes those writes.
    const host::KinematicState& state = rig->Kinematics();
    XSI::KinematicState sdkState(Resolve("rig.kine.global"));
    ASSERT_TRUE(sdkState.PutTransform({}, host::kCurrentTime).Succeeded());
    // A write at a time other than the current one counts as well.
    ASSERT_TRUE(sdkState.PutTransform({}, 3.0).Succeeded());
    host.Refuse("KinematicState::PutTransform");
    EXPECT_FALSE(sdkState.PutTransform({}, host::kCurrentTime).Succeeded());
    // Three writes were tried and two went through, so the count is 2 with recording on or off.
    // Only the recorded list on the next line depends on the option.
    EXPECT_EQ(state.WriteCount(), 2u) << "recorded: " << record;
    EXPECT_EQ(host.Observed().transformWrites.size(), record ? 2u : 0u);
  }
}

TEST(FaultInjectionTest, ARefusedGetterGivesItsZeroValue) {
  host::Host host;
  host::Blob* blob = host.GetScene().AddObject("rig")->AddBlob("Blob");
  const unsigned char byte = 4;
  blob->SetBytes(&byte, 1);
  host.Refuse("UserDataBlob::GetValue");
  // The buffer starts non-null and the size at 17, so the null and 0 expected below can only come
  // from the refused call itself.
  const unsigned char* buffer = &byte;
  unsigned int size = 17;
  EXPECT_FALSE(XSI::UserDataBlob(Resolve("rig.Blob")).GetValue(buffer, size).Succeeded());
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(size, 0u);
  // Only the caller's outputs are zeroed; the blob keeps its byte.
  EXPECT_EQ(blob->Bytes().size(), 1u);
}

TEST(FaultInjectionTest, APluginWhoseWriteIsRefusedCarriesOnAndSucceeds) {
  host::Host host;
  ASSERT_TRUE(host.LoadPlugin(FIXTURE_PLUGIN).ok);
  host::Object3D* rig = host.GetScene().AddObject("rig");
  rig->AddBlob("Out");
  rig->AddBlob("In");
  // Both refusals are set after loading and before the command, since the two calls come at
  // different stages: PutDebug while the command sets up the operator, PutValue during evaluation.
  // The order of refusedCalls at the end reflects this.
  host.Refuse("UserDataBlob::PutValue");
  host.Refuse("CustomOperator::PutDebug");
  const host::CommandResult result = host.RunCommand(
      "ApplyFixtureCopy", XSI::CValueArray({XSI::CValue("rig.Out"), XSI::CValue("rig.In")}));
  ASSERT_TRUE(result.status.Succeeded());
  const host::EvaluationReport report = host.Evaluate();
  EXPECT_EQ(report.evaluated, 1);
  // The plug-in's Update still reports success after its write is refused, so the only sign in the
  // scene is the blob that stays empty.
  EXPECT_EQ(report.failed, 0);
  EXPECT_TRUE(rig->FindBlob("Out")->IsEmpty());
  const host::OperatorObservation observed = host::Observe(*host.GetScene().Operators()[0]);
  // debug is optional, which keeps a flag that was never set apart from one set to false.
  EXPECT_FALSE(observed.debug.has_value()) << "the refused flag was not set";
  EXPECT_EQ(observed.alwaysEvaluate, false);
  // The update's fallback write to a kinematic state also failed, on a blob.
  EXPECT_THAT(host.Observed().refusedCalls,
              ElementsAre("CustomOperator::PutDebug", "UserDataBlob::PutValue"));
}

}  // namespace
