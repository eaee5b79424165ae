// The two commands: what their Init declares and how each run creates and wires one operator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "host/plugins/callback_context.h"
#include "tests/plugin/plugin_library.h"
#include "tests/plugin/spine_rig.h"

namespace {

using rig::PluginLibrary;
using XSI::CValue;
using XSI::CValueArray;

// Runs two plug-in commands against a built scene and checks what they declare and how the
// operators they create are wired. A table describes each command, and the tests loop over it, so
// both commands are held to the same rules. The whole suite is repeated for each plug-in library
// under test. Most runs go through RunCommand; one test calls the execute callback directly with a
// context it fills itself. Positions matter throughout: argument 0 is the output port and argument
// i is input i - 1.
struct CommandShape {
  const char* command;
  const char* operatorType;
  const char* description;
  std::vector<const char*> arguments;
  // What the rig names with each argument, as the port's item shows it.
  std::vector<const char*> targets;
};

// The arguments and targets of an entry run in parallel, so a change to one list needs the same
// change in the other. The six entries of the first command make one output and five inputs; the
// five of the second make one output and four inputs. The blob written by the first is read by the
// second as its argument 3.
const CommandShape kCommands[] = {
    {"ApplyZelvarSpline",
     "ZelvarSpline",
     "Create an instance of ZelvarSpline operator",
     {"SplineUserDataBlobOut", "SplineCurveGeoIn", "SplineGlobalIn", "BaseGlobalIn",
      "TargetGlobalIn", "SpinePropertiesIn"},
     {"rig.SplineBlob", "spine.crvlist", "spine.kine.global", "base.kine.global",
      "target.kine.global", "rig.SpineProperties"}},
    {"ApplyZelvarVertebra",
     "ZelvarVertebra",
     "Create an instance of ZelvarVertebra operator",
     {"VertebraGlobalOut", "SplineCurveGeoIn", "SplineGlobalIn", "UserDataBlobIn",
      "SpinePropertiesIn"},
     {"vertebra0.kine.global", "spine.crvlist", "spine.kine.global", "rig.SplineBlob",
      "rig.SpineProperties"}},
};

// Adds one value for each name and keeps their order, since the commands tell arguments apart only
// by position.
CValueArray ArgumentsNaming(const std::vector<const char*>& names) {
  CValueArray arguments;
  for (const char* name : names) {
    arguments.Add(CValue(name));
  }
  return arguments;
}

// Every port: empty name, group -1, instance -1, flags 0.
void ExpectPortArguments(const host::PortObservation& port) {
  EXPECT_EQ(port.name, "");
  EXPECT_EQ(port.group, -1);
  EXPECT_EQ(port.instance, -1);
  EXPECT_EQ(port.flags, 0);
}

class ApplyCommandsTest : public ::testing::TestWithParam<PluginLibrary> {
 protected:
  // SetUp may use fatal assertions, and a failure here keeps the test body from running without a
  // plug-in.
  void SetUp() override {
    const host::LoadResult load = host_.LoadPlugin(GetParam().path);
    ASSERT_TRUE(load.ok) << load.error;
    // The scene has to hold every item named in the table's targets, such as vertebra0 and
    // spine.crvlist, or the ports would stay unresolved.
    spine_ = rig::BuildSpineScene(host_.GetScene(), 1, rig::ShapedSettings());
  }

  host::Host host_;
  rig::SpineScene spine_;
};

TEST_P(ApplyCommandsTest, InitDeclaresDescriptionFlagAndArguments) {
  for (const CommandShape& shape : kCommands) {
    SCOPED_TRACE(shape.command);
    const host::CommandDefinition* command = host_.FindCommand(shape.command);
    // The pointer is null when the plug-in registered no such command, and it is dereferenced on
    // the next line.
    ASSERT_NE(command, nullptr);
    const host::CommandObservation observed = host::Observe(*command);
    EXPECT_EQ(observed.description, shape.description);
    // The whole list of calls is compared, so a second flag call fails the test just as a wrong
    // value does.
    const std::vector<std::pair<int, bool>> flagCalls = {{0x800000, false}};
    EXPECT_EQ(observed.flagCalls, flagCalls);
    ASSERT_EQ(observed.arguments.size(), shape.arguments.size());
    for (std::size_t i = 0; i < shape.arguments.size(); ++i) {
      EXPECT_EQ(observed.arguments[i].name, shape.arguments[i]);
      EXPECT_EQ(observed.arguments[i].defaultValue.GetType(), CValue::siString);
      // The number in the default is the argument's index from 0, so the third argument has
      // "Default value2". The tests below build the same text to leave an argument at its default.
      EXPECT_EQ(observed.arguments[i].defaultValue,
                CValue(("Default value" + std::to_string(i)).c_str()));
    }
  }
}

TEST_P(ApplyCommandsTest, EachRunCreatesOneOperatorWiredInArgumentOrder) {
  for (const CommandShape& shape : kCommands) {
    SCOPED_TRACE(shape.command);
    // Both commands run in the same host, so the second starts with the operator of the first
    // already there. The test therefore checks for growth by one, not for a fixed count.
    const std::size_t operatorsBefore = host_.GetScene().Operators().size();
    const std::string logLine = std::string(shape.command) + "_Execute called";
    const host::CommandResult result =
        host_.RunCommand(shape.command, ArgumentsNaming(shape.targets));
    ASSERT_TRUE(result.ran);
    EXPECT_EQ(result.status.GetCode(), 0);
    EXPECT_EQ(host_.GetScene().Operators().size(), operatorsBefore + 1);
    EXPECT_EQ(host_.GetLog().Count(logLine), 1);

    host::Operator* op = rig::ReturnedOperator(result);
    ASSERT_NE(op, nullptr) << "ReturnValue holds the new operator";
    // New operators are added at the end of the scene's list.
    EXPECT_EQ(op, host_.GetScene().Operators().back().get());
    const host::OperatorObservation observed = host::Observe(*op);
    EXPECT_EQ(observed.type, shape.operatorType);
    EXPECT_EQ(observed.connectMode, 4);
    ASSERT_TRUE(observed.output.has_value());
    EXPECT_TRUE(observed.output->resolved);
    EXPECT_EQ(observed.output->target, shape.targets[0]);
    ExpectPortArguments(*observed.output);
    ASSERT_EQ(observed.inputs.size(), shape.targets.size() - 1);
    for (std::size_t i = 0; i < observed.inputs.size(); ++i) {
      SCOPED_TRACE("input " + std::to_string(i));
      EXPECT_TRUE(observed.inputs[i].resolved);
      // Input i belongs to argument i + 1 because argument 0 went to the output; input 2 of the
      // first command, for example, shows base.kine.global from targets[3].
      EXPECT_EQ(observed.inputs[i].target, shape.targets[i + 1]);
      ExpectPortArguments(observed.inputs[i]);
    }
  }
}

// An argument left at its default names nothing: its port is unresolved, and the run still
// returns the operator and success. The other ports keep their places.
TEST_P(ApplyCommandsTest, ArgumentLeftAtItsDefaultStillGivesTheOperator) {
  for (const CommandShape& shape : kCommands) {
    // Each position takes its turn, the output included, which makes eleven runs in one host.
    // Operators pile up, so the checks use the returned one.
    for (std::size_t left = 0; left < shape.targets.size(); ++left) {
      SCOPED_TRACE(std::string(shape.command) + " argument " + std::to_string(left));
      std::vector<const char*> names = shape.targets;
      // The names list holds bare pointers, so this string must live until the run and the checks
      // on the ports are done.
      const std::string defaultName = "Default value" + std::to_string(left);
      names[left] = defaultName.c_str();
      const host::CommandResult result = host_.RunCommand(shape.command, ArgumentsNaming(names));
      EXPECT_EQ(result.status.GetCode(), 0);
      host::Operator* op = rig::ReturnedOperator(result);
      ASSERT_NE(op, nullptr);
      const host::OperatorObservation observed = host::Observe(*op);
      ASSERT_TRUE(observed.output.has_value());
      ASSERT_EQ(observed.inputs.size(), shape.targets.size() - 1);
      for (std::size_t i = 0; i < shape.targets.size(); ++i) {
        // Turns an argument index back into its port: 0 is the output and 3 is inputs[2].
        const host::PortObservation& port = i == 0 ? *observed.output : observed.inputs[i - 1];
        // Exactly one port may be unresolved, which also shows that a missing item does not shift
        // the others.
        EXPECT_EQ(port.resolved, i != left) << "port of argument " << i;
        EXPECT_EQ(port.target, names[i]) << "port of argument " << i;
      }
    }
  }
}

// The host should hand one value per declared argument; a shorter "Arguments" array is not read
// past its end: the missing values count as empty names and their ports stay unresolved.
TEST_P(ApplyCommandsTest, ShortArgumentsArrayLeavesTheMissingPortsUnresolved) {
  for (const CommandShape& shape : kCommands) {
    SCOPED_TRACE(shape.command);
    host::CommandDefinition* command = host_.FindCommand(shape.command);
    ASSERT_NE(command, nullptr);
    // The callback is called directly below, so it must not be null.
    ASSERT_NE(command->Callbacks().execute, nullptr);

    // The context is filled by hand because RunCommand would put the declared defaults in place of
    // missing values, and the callback would never see a short array.
    host::CallbackContext context(command, nullptr);
    CValueArray given;
    // Only the output and the first input are given, which leaves four inputs without a value for
    // the first command and three for the second.
    given.Add(CValue(shape.targets[0]));
    given.Add(CValue(shape.targets[1]));
    // The array travels as a single value under this name, and the callback reads its arguments
    // from there.
    context.PutAttribute("Arguments", CValue(given));
    XSI::CRef reference(&context);
    const XSI::CStatus status = command->Callbacks().execute(reference);
    EXPECT_EQ(status.GetCode(), 0);

    // Without RunCommand there is no result to read, so the operator is taken from the attribute
    // the callback leaves in the context.
    const XSI::CValue* returned = context.Attribute("ReturnValue");
    ASSERT_NE(returned, nullptr);
    // ReturnedOperator takes a command result, so the value is wrapped in one with only that field
    // set.
    host::CommandResult asResult;
    asResult.returnValue = *returned;
    host::Operator* op = rig::ReturnedOperator(asResult);
    ASSERT_NE(op, nullptr);
    const host::OperatorObservation observed = host::Observe(*op);
    ASSERT_TRUE(observed.output.has_value());
    EXPECT_TRUE(observed.output->resolved);
    ASSERT_EQ(observed.inputs.size(), shape.targets.size() - 1);
    EXPECT_TRUE(observed.inputs[0].resolved);
    // Starts at 1 because input 0 got its name from the second value given.
    for (std::size_t i = 1; i < observed.inputs.size(); ++i) {
      EXPECT_FALSE(observed.inputs[i].resolved) << "input " << i;
      // The target is empty here, unlike an argument left at its default, whose port shows the
      // default text.
      EXPECT_EQ(observed.inputs[i].target, "") << "input " << i;
      ExpectPortArguments(observed.inputs[i]);
    }
  }
}

// Creates one instance of each test for every library in the list, and LibraryName supplies the
// suffix that tells them apart in the results.
INSTANTIATE_TEST_SUITE_P(Libraries, ApplyCommandsTest,
                         ::testing::ValuesIn(rig::BuiltPluginLibraries()), rig::LibraryName());

}  // namespace
