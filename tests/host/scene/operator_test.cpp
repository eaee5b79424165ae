// The factory and commands: an operator created by its type's name, defined by its plug-in, and
// wired by a command from object names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/host.h"
#include "sdk/scene/scene.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Checks how a host makes, defines, wires, evaluates and removes operators of the types that a
// loaded plug-in registers. The tests start either from CreateOperator, which gives an operator
// with no ports connected, or from a command run through Apply, which also connects an output and
// an input by object name. Results are read back from host::Observe, the host's record of
// parameter definitions, and the log. The plug-in has to be loaded first, because both the
// operator type and the command come from it.
class OperatorTest : public ::testing::Test {
 protected:
  // A fatal assertion returns from its function and cannot stand in a constructor, so a failed
  // load is only recorded here and the test body still runs.
  OperatorTest() {
    const host::LoadResult result = host_.LoadPlugin(FIXTURE_PLUGIN);
    EXPECT_TRUE(result.ok) << result.error;
    host::Object3D* rig = host_.GetScene().AddObject("rig");
    rig->AddBlob("In");
    rig->AddBlob("Out");
  }

  // The output name comes first because that is the order of the command's arguments. Both are
  // plain text here; whether they name anything is found out when the command runs.
  host::CommandResult Apply(const char* out, const char* in) {
    return host_.RunCommand("ApplyFixtureCopy",
                            XSI::CValueArray({XSI::CValue(out), XSI::CValue(in)}));
  }

  // GoogleTest builds a new fixture for each test, so operator counts and log messages start
  // afresh. The exact log comparisons below rely on this.
  host::Host host_;
};

TEST_F(OperatorTest, TheDefineCallbackDeclaresParametersWithTheTypesItHanded) {
  host::Operator* op = host_.CreateOperator("FixtureCopy");
  ASSERT_NE(op, nullptr);
  const host::OperatorObservation observed = host::Observe(*op);
  EXPECT_EQ(observed.type, "FixtureCopy");
  EXPECT_EQ(observed.alwaysEvaluate, false);
  EXPECT_EQ(observed.debug, 1);
  // Nothing has connected this operator, so the mode is absent rather than some default number;
  // after a command run the same field reads 4.
  EXPECT_FALSE(observed.connectMode.has_value());
  ASSERT_EQ(observed.parameters.size(), 1u);
  EXPECT_EQ(observed.parameters[0].name, "Tag");
  // The default given in the definition is also the starting value of the parameter.
  EXPECT_EQ(observed.parameters[0].value, XSI::CValue(7));

  ASSERT_EQ(host_.Observed().parameterDefinitions.size(), 1u);
  const host::ParameterDefinition& definition = host_.Observed().parameterDefinitions[0];
  EXPECT_EQ(definition.name, "Tag");
  EXPECT_EQ(definition.dataType, 3);
  EXPECT_EQ(definition.capabilities, 5);
  EXPECT_EQ(definition.scriptName, "");
  EXPECT_EQ(definition.description, "");
  // An integer stays an integer and a double a double: 7 is not 7.0, 200.0 is not 200.
  EXPECT_EQ(definition.defaultValue.GetType(), XSI::CValue::siInt4);
  EXPECT_EQ(definition.defaultValue, XSI::CValue(7));
  EXPECT_EQ(definition.minValue, XSI::CValue(-1));
  EXPECT_EQ(definition.maxValue, XSI::CValue(255));
  // The suggested range is made of doubles while the hard range is made of integers, so each bound
  // has to keep its own type.
  EXPECT_EQ(definition.suggestedMin, XSI::CValue(0.5));
  EXPECT_EQ(definition.suggestedMax.GetType(), XSI::CValue::siDouble);
  EXPECT_EQ(definition.suggestedMax, XSI::CValue(200.0));
  // The parameter carries its definition with it, apart from the host's record checked above.
  ASSERT_TRUE(observed.parameters[0].definition.has_value());
  EXPECT_EQ(observed.parameters[0].definition->maxValue, XSI::CValue(255));

  EXPECT_TRUE(op->SetParameterValue("Tag", XSI::CValue(9)));
  // An unknown parameter name is reported by false, and an unknown operator type by a null
  // pointer, so callers have to check both.
  EXPECT_FALSE(op->SetParameterValue("Missing", XSI::CValue(9)));
  EXPECT_EQ(host_.CreateOperator("NoSuchType"), nullptr);
}

// Tag is defined from the integer -1 to the integer 255: a value beyond either end is kept at
// that end, as the definition holds it; anything else is kept as given, with its type.
TEST_F(OperatorTest, SettingAParameterKeepsItWithinItsDefinedRange) {
  host::Operator* op = host_.CreateOperator("FixtureCopy");
  ASSERT_NE(op, nullptr);
  // The value 255.5 lies past 255 and becomes the integer 255, and -1.5f becomes the integer -1,
  // while 3.25 is inside the range and stays a double. The text "300" is not compared as a number.
  // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int before
  // the minus sign is applied.
  const struct {
    XSI::CValue given;
    XSI::CValue kept;
  } rows[] = {
      {XSI::CValue(9), XSI::CValue(9)},
      {XSI::CValue(-1), XSI::CValue(-1)},
      {XSI::CValue(255), XSI::CValue(255)},
      {XSI::CValue(-2147483647 - 1), XSI::CValue(-1)},
      {XSI::CValue(2147483647), XSI::CValue(255)},
      {XSI::CValue(255.5), XSI::CValue(255)},
      {XSI::CValue(-1.5f), XSI::CValue(-1)},
      {XSI::CValue(3.25), XSI::CValue(3.25)},
      {XSI::CValue(std::numeric_limits<double>::infinity()), XSI::CValue(255)},
      {XSI::CValue(true), XSI::CValue(true)},
      {XSI::CValue("300"), XSI::CValue("300")},
  };
  // The rows share one operator, so each read must show the value just set and not one left by the
  // row before.
  for (const auto& row : rows) {
    ASSERT_TRUE(op->SetParameterValue("Tag", row.given));
    EXPECT_EQ(op->FindParameter("Tag")->Value(), row.kept) << row.given.GetAsText().Str();
  }
  // Not a number stays what it is: no bound can be said to be nearer.
  ASSERT_TRUE(op->SetParameterValue("Tag", XSI::CValue(std::nan(""))));
  // NaN is not equal to itself, so an equality check would fail even when the value was kept.
  EXPECT_TRUE(std::isnan(static_cast<double>(op->FindParameter("Tag")->Value())));
}

TEST_F(OperatorTest, ACommandWiresPortsInArgumentOrderAndReturnsTheOperator) {
  const host::CommandResult result = Apply("rig.Out", "rig.In");
  EXPECT_TRUE(result.ran);
  EXPECT_TRUE(result.status.Succeeded());
  // The type is checked before the value is turned into a reference on the next line.
  ASSERT_EQ(result.returnValue.GetType(), XSI::CValue::siRef);
  const XSI::CRef returned = result.returnValue;
  ASSERT_EQ(host_.GetScene().Operators().size(), 1u);
  host::Operator& op = *host_.GetScene().Operators()[0];
  // Comparing addresses shows that the command returns the operator held by the scene, not another
  // one of the same type.
  EXPECT_EQ(returned.GetItem(), &op);

  const host::OperatorObservation observed = host::Observe(op);
  EXPECT_EQ(observed.connectMode, 4);
  ASSERT_TRUE(observed.output.has_value());
  EXPECT_EQ(observed.output->target, "rig.Out");
  EXPECT_TRUE(observed.output->resolved);
  EXPECT_EQ(observed.output->name, "");
  EXPECT_EQ(observed.output->group, -1);
  EXPECT_EQ(observed.output->instance, -1);
  EXPECT_EQ(observed.output->flags, 0);
  // The first argument became the output, so only the second is left to be an input.
  ASSERT_EQ(observed.inputs.size(), 1u);
  EXPECT_EQ(observed.inputs[0].direction, host::PortDirection::kInput);
  EXPECT_EQ(observed.inputs[0].target, "rig.In");
  // The list must match the whole log, so this also shows that wiring gave no warning and that the
  // operator's Init has not logged yet.
  EXPECT_THAT(host_.GetLog().Messages(), ElementsAre("ApplyFixtureCopy_Execute called"));

  // A second run with the same arguments makes a second operator.
  Apply("rig.Out", "rig.In");
  ASSERT_EQ(host_.GetScene().Operators().size(), 2u);
  // Both operators come from the same type and arguments, and still their names must differ.
  EXPECT_NE(host_.GetScene().Operators()[0]->Name(), host_.GetScene().Operators()[1]->Name());
}

TEST_F(OperatorTest, MissingArgumentsTakeTheirDeclaredDefaults) {
  const host::CommandResult result =
      host_.RunCommand("ApplyFixtureCopy", XSI::CValueArray({XSI::CValue("rig.Out")}));
  ASSERT_TRUE(result.status.Succeeded());
  const host::OperatorObservation observed = host::Observe(*host_.GetScene().Operators()[0]);
  EXPECT_EQ(observed.output->target, "rig.Out");
  ASSERT_EQ(observed.inputs.size(), 1u);
  // The missing argument has index 1, counted from 0, and its declared default is that text. The
  // port keeps the text although it names no object.
  EXPECT_EQ(observed.inputs[0].target, "Default value1");
  EXPECT_FALSE(observed.inputs[0].resolved);
  EXPECT_THAT(host_.GetLog().Messages(),
              ElementsAre("ApplyFixtureCopy_Execute called",
                          HasSubstr("port in0 is connected to nothing (\"Default value1\"")));
  // Entry 0 is the line from the command's own callback, so the warning about the port is entry 1.
  EXPECT_EQ(host_.GetLog().Entries()[1].severity, host::kSeverityWarning);

  // The operator still evaluates; its unconnected input reads as an empty blob.
  EXPECT_EQ(host_.Evaluate().evaluated, 1);
  EXPECT_EQ(host_.GetScene().FindObject("rig")->FindBlob("Out")->Bytes(),
            std::vector<unsigned char>{7});
}

TEST_F(OperatorTest, AnUnknownCommandFailsAndSaysSo) {
  const host::CommandResult result = host_.RunCommand("ApplyNothing", {});
  EXPECT_FALSE(result.ran);
  EXPECT_FALSE(result.status.Succeeded());
  // A failed run leaves an empty value, so there is no reference to mistake for an operator.
  EXPECT_TRUE(result.returnValue.IsEmpty());
  EXPECT_THAT(host_.GetLog().Messages(), ElementsAre("Unknown command: ApplyNothing"));
}

TEST_F(OperatorTest, RemovingAnOperatorEndsItOnceAndStalesItsReferences) {
  const XSI::CRef op = Apply("rig.Out", "rig.In").returnValue;
  // Evaluating twice gives two updates but, as the counts below show, a single Init.
  host_.Evaluate();
  host_.Evaluate();
  host::Operator* item = static_cast<host::Operator*>(op.GetItem());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->UpdateCount(), 2);
  // From here on only the reference is asked about the operator; the item pointer must not be used
  // after the removal.
  host_.RemoveOperator(*item);
  EXPECT_FALSE(op.IsValid());
  // A call through the stale reference returns a failed status instead of reaching an operator.
  EXPECT_FALSE(XSI::CustomOperator(op).PutDebug(3).Succeeded());
  EXPECT_EQ(host_.GetLog().Count("FixtureCopy_Init called"), 1);
  EXPECT_EQ(host_.GetLog().Count("FixtureCopy_Term called"), 1);
  EXPECT_EQ(host_.Evaluate().evaluated, 0);
}

}  // namespace
