// Every callback returns success whatever the host refuses inside it, and none of them crashes
// on what a refused call leaves behind (a null blob buffer, an unresolved reference, an empty
// value).
#include <gtest/gtest.h>

#include <string>

#include "host/host.h"
#include "tests/plugin/plugin_library.h"
#include "tests/plugin/spine_rig.h"

namespace {

using rig::PluginLibrary;

// Each entry is a call's name as Host::Refuse takes it. An entry the plug-in never makes fails the
// test, through the check on refusedCalls, instead of passing without having tested anything.
const char* const kRefusableCalls[] = {
    "Application::LogMessage",
    "ArgumentArray::Add",
    "CRef::Set",
    "Command::PutDescription",
    "Command::SetFlag",
    "Context::GetAttribute",
    "Context::GetSource",
    "Context::PutAttribute",
    "CustomOperator::AddInputPort",
    "CustomOperator::AddOutputPort",
    "CustomOperator::AddParameter",
    "CustomOperator::PutAlwaysEvaluate",
    "CustomOperator::PutDebug",
    "FCurve::Eval",
    "Factory::CreateObject",
    "Factory::CreateParamDef",
    "KinematicState::GetTransform",
    "KinematicState::PutTransform",
    "NurbsCurve::EvaluatePositionFromPercentage",
    "NurbsCurve::GetLength",
    "NurbsCurveList::GetCurves",
    "Operator::Connect",
    "OperatorContext::GetInputValue",
    "OperatorContext::GetOutputTarget",
    "OperatorContext::GetParameterValue",
    "PluginRegistrar::PutAuthor",
    "PluginRegistrar::PutEmail",
    "PluginRegistrar::PutHelp",
    "PluginRegistrar::PutURL",
    "PluginRegistrar::PutVersion",
    "PluginRegistrar::RegisterCommand",
    "PluginRegistrar::RegisterOperator",
    "Primitive::GetGeometry",
    "ProjectItem::GetParameterValue",
    "SIObject::GetName",
    "SIObject::PutName",
    "UserDataBlob::GetValue",
    "UserDataBlob::PutValue",
};

class RefusedCallsTest : public ::testing::TestWithParam<PluginLibrary> {};

// Each refused call gets a host of its own, so refusals do not add up and a failure belongs to the
// one call named in the trace.
TEST_P(RefusedCallsTest, EveryCallbackStillReturnsSuccess) {
  for (const char* call : kRefusableCalls) {
    SCOPED_TRACE(call);
    host::Host host;
    // Refused before the library is loaded, so that calls made during registration are refused as
    // well.
    host.Refuse(call);
    const host::LoadResult load = host.LoadPlugin(GetParam().path);
    ASSERT_TRUE(load.ok) << load.error;

    const rig::SpineScene spine = rig::BuildSpineScene(host.GetScene(), 3, rig::ShapedSettings());
    // A refused registration leaves a command unknown to the host, which then runs nothing.
    auto expectSuccessWhenRun = [](const host::CommandResult& result) {
      if (result.ran) {
        EXPECT_EQ(result.status.GetCode(), 0);
      }
    };
    // The commands are run directly and not through WireSpine, which keeps only the returned
    // operators and drops the statuses checked here.
    expectSuccessWhenRun(host.RunCommand("ApplyZelvarSpline", rig::SplineCommandArguments()));
    for (int i = 0; i < 3; ++i) {
      expectSuccessWhenRun(
          host.RunCommand("ApplyZelvarVertebra", rig::VertebraCommandArguments(i)));
    }
    // Evaluated twice, so that the second pass also runs on whatever state the first one left
    // while the call was refused.
    EXPECT_EQ(host.Evaluate().failed, 0);
    EXPECT_EQ(host.Evaluate().failed, 0);
    // Unloading comes before the last checks, so that calls refused and messages logged on the way
    // out are covered too. The id is valid because loading was asserted above.
    ASSERT_TRUE(host.UnloadPlugin(load.pluginId));

    EXPECT_FALSE(host.Observed().refusedCalls.empty()) << "the plug-in made the call";
    // Looks through the log as well as the returned results, for a failure that was reported only
    // as a message.
    for (const host::LogEntry& entry : host.GetLog().Entries()) {
      EXPECT_EQ(entry.message.find("returned failure"), std::string::npos) << entry.message;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Libraries, RefusedCallsTest,
                         ::testing::ValuesIn(rig::BuiltPluginLibraries()), rig::LibraryName());

}  // namespace
