// Loading each plug-in library: what it registers, how it defines its operators, what it logs on
// the way in and out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "tests/plugin/plugin_library.h"
#include "tests/plugin/spine_rig.h"

namespace {

using rig::PluginLibrary;
using XSI::CValue;

class RegistrationTest : public ::testing::TestWithParam<PluginLibrary> {};

// The registration is compared with fixed lists, so a change in what the plug-in registers, or in
// the order it does so, has to be made here too.
TEST_P(RegistrationTest, RegistersItsIdentityAndItemsInOrder) {
  host::Host host;
  const host::LoadResult load = host.LoadPlugin(GetParam().path);
  ASSERT_TRUE(load.ok) << load.error;
  // The streamed message is evaluated only when the check fails, so front() is not reached on an
  // empty list. The log check at the end of this test relies on the same.
  EXPECT_TRUE(load.missingCallbacks.empty()) << load.missingCallbacks.front();

  // Looked up by the plug-in's registered name. The pointer is asserted before use, since the
  // checks below all read through it.
  const host::PluginRegistration* registration = host.Observed().FindRegistration("ZelvarPlugin");
  ASSERT_NE(registration, nullptr);
  EXPECT_EQ(registration->author, ZELVAR_AUTHOR);
  EXPECT_EQ(registration->email, ZELVAR_EMAIL);
  EXPECT_EQ(registration->url, ZELVAR_URL);
  EXPECT_EQ(registration->help, ZELVAR_URL);
  EXPECT_EQ(registration->versionMajor, 1);
  // The minor version is the one value here that depends on the library: 7 for ZelvarSpline and 5
  // for Zelvar.
  EXPECT_EQ(registration->versionMinor, GetParam().versionMinor);

  const std::vector<std::string> calls = {
      "PutAuthor",  "PutName",          "PutEmail",         "PutURL",          "PutHelp",
      "PutVersion", "RegisterOperator", "RegisterOperator", "RegisterCommand", "RegisterCommand"};
  // Compared as a whole, so a missing, extra or reordered call fails, even where the registered
  // values are right.
  EXPECT_EQ(registration->calls, calls);

  using host::RegisteredKind;
  const struct {
    RegisteredKind kind;
    const char* name;
    const char* scriptName;
  } items[] = {
      {RegisteredKind::kOperator, "ZelvarSpline", ""},
      {RegisteredKind::kOperator, "ZelvarVertebra", ""},
      {RegisteredKind::kCommand, "ApplyZelvarVertebra", "ApplyZelvarVertebra"},
      {RegisteredKind::kCommand, "ApplyZelvarSpline", "ApplyZelvarSpline"},
  };
  // An assertion and not an expectation, because the loop indexes both lists up to the expected
  // size.
  ASSERT_EQ(registration->items.size(), std::size(items));
  for (std::size_t i = 0; i < std::size(items); ++i) {
    SCOPED_TRACE(items[i].name);
    EXPECT_EQ(registration->items[i].kind, items[i].kind);
    EXPECT_EQ(registration->items[i].name, items[i].name);
    // Script names are compared for commands only; the empty ones in the operator rows are
    // placeholders that nothing reads.
    if (items[i].kind == RegisteredKind::kCommand) {
      EXPECT_EQ(registration->items[i].scriptName, items[i].scriptName);
    }
  }
  // Loading logs nothing: not XSILoadPlugin, not the commands' Init.
  EXPECT_TRUE(host.GetLog().Entries().empty()) << host.GetLog().Entries().front().message;
}

// Each value of a definition is compared with its type: an integer 5 is not a double 5.
void ExpectSameTypedValue(const CValue& actual, const CValue& expected, const char* what) {
  EXPECT_EQ(actual.GetType(), expected.GetType()) << what;
  EXPECT_EQ(actual, expected) << what;
}

TEST_P(RegistrationTest, DefinesEachOperatorsParametersAndFlags) {
  host::Host host;
  ASSERT_TRUE(host.LoadPlugin(GetParam().path).ok);

  struct ExpectedParameter {
    const char* name;
    int dataType;
    // Integer and double literals are chosen on purpose: InitLength has the integers 5 and 400 as
    // default and maximum but the double 0.001 as minimum, and writing 5.0 would fail the type
    // check.
    CValue defaultValue, minValue, maxValue, suggestedMin, suggestedMax;
  };
  const struct {
    const char* type;
    int debug;
    std::vector<ExpectedParameter> parameters;
  } operators[] = {
      {"ZelvarSpline",
       1,
       {{"InitLength", 5, CValue(5), CValue(0.001), CValue(400), CValue(0.001), CValue(400)}}},
      {"ZelvarVertebra",
       0,
       {{"Percentage", 4, CValue(0), CValue(0), CValue(100), CValue(0), CValue(100)},
        {"ID", 3, CValue(0), CValue(0), CValue(100), CValue(0), CValue(100)}}},
  };
  for (const auto& expected : operators) {
    SCOPED_TRACE(expected.type);
    // Created directly, without the apply commands or any scene objects, so the parameters still
    // hold just what the definition gave them.
    host::Operator* op = host.CreateOperator(expected.type);
    ASSERT_NE(op, nullptr);
    const host::OperatorObservation observed = host::Observe(*op);
    EXPECT_EQ(observed.debug, expected.debug);
    EXPECT_EQ(observed.alwaysEvaluate, false);
    // Parameters are matched by position, so their order counts: Percentage comes before ID. The
    // sizes have to agree before the loop indexes both lists.
    ASSERT_EQ(observed.parameters.size(), expected.parameters.size());
    for (std::size_t i = 0; i < expected.parameters.size(); ++i) {
      const ExpectedParameter& want = expected.parameters[i];
      SCOPED_TRACE(want.name);
      EXPECT_EQ(observed.parameters[i].name, want.name);
      // The definition is optional and is dereferenced on the next line, so its presence is
      // asserted first.
      ASSERT_TRUE(observed.parameters[i].definition.has_value());
      const host::ParameterDefinition& definition = *observed.parameters[i].definition;
      EXPECT_EQ(definition.name, want.name);
      EXPECT_EQ(definition.dataType, want.dataType);
      EXPECT_EQ(definition.capabilities, 5);
      EXPECT_EQ(definition.scriptName, "");
      EXPECT_EQ(definition.description, "");
      ExpectSameTypedValue(definition.defaultValue, want.defaultValue, "default");
      ExpectSameTypedValue(definition.minValue, want.minValue, "minimum");
      ExpectSameTypedValue(definition.maxValue, want.maxValue, "maximum");
      ExpectSameTypedValue(definition.suggestedMin, want.suggestedMin, "suggested minimum");
      ExpectSameTypedValue(definition.suggestedMax, want.suggestedMax, "suggested maximum");
    }
  }
  EXPECT_TRUE(host.GetLog().Entries().empty()) << "Define logs nothing";
}

TEST_P(RegistrationTest, LogsInitTermAndUnloadOnceEach) {
  host::Host host;
  const host::LoadResult load = host.LoadPlugin(GetParam().path);
  ASSERT_TRUE(load.ok);
  // Two vertebrae give one spline operator and two vertebra operators, which is where the counts
  // of 1 and 2 below come from.
  const rig::SpineScene spine = rig::BuildSpineScene(host.GetScene(), 2, rig::ShapedSettings());
  rig::WireSpine(host, spine);
  // The second evaluation shows that Init runs once per operator and not once per evaluation: with
  // two vertebrae its count stays at 2 instead of reaching 4.
  host.Evaluate();
  host.Evaluate();
  // The plug-in is unloaded before the log is read, because the Term messages and the unload
  // message are expected there.
  ASSERT_TRUE(host.UnloadPlugin(load.pluginId));

  const host::Log& log = host.GetLog();
  EXPECT_EQ(log.Count("ZelvarSpline_Init called"), 1);
  EXPECT_EQ(log.Count("ZelvarSpline_Term called"), 1);
  EXPECT_EQ(log.Count("ZelvarVertebra_Init called"), 2);
  EXPECT_EQ(log.Count("ZelvarVertebra_Term called"), 2);
  ASSERT_FALSE(log.Entries().empty());
  // The unload message has to be the last entry, so the Term messages of all operators come before
  // it.
  EXPECT_EQ(log.Entries().back().message, "ZelvarPlugin has been unloaded.");
  EXPECT_EQ(log.Count("ZelvarPlugin has been unloaded."), 1);
  for (const host::LogEntry& entry : log.Entries()) {
    EXPECT_EQ(entry.severity, 16) << entry.message;
  }
}

INSTANTIATE_TEST_SUITE_P(Libraries, RegistrationTest,
                         ::testing::ValuesIn(rig::BuiltPluginLibraries()), rig::LibraryName());

}  // namespace
