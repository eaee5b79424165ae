// The plug-in loader: registration, callbacks bound by name, unloading, and libraries that are
// not plug-ins.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "host/host.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Reads one load from two sides: the registration record, which keeps what the plug-in said about
// itself, and the host's lookups, which tell what can now be created or run.
TEST(PluginLoadingTest, ARegisteredPluginIsKnownByWhatItRegistered) {
  host::Host host;
  const host::LoadResult result = host.LoadPlugin(FIXTURE_PLUGIN);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(result.missingCallbacks.empty());

  const host::PluginRegistration* registration = host.Observed().FindRegistration("FixturePlugin");
  ASSERT_NE(registration, nullptr);
  EXPECT_EQ(registration->path, FIXTURE_PLUGIN);
  EXPECT_EQ(registration->author, "Fixture Author");
  EXPECT_EQ(registration->email, "fixture@example.invalid");
  EXPECT_EQ(registration->url, "https://fixture.example.invalid");
  EXPECT_EQ(registration->help, "https://fixture.example.invalid/help");
  EXPECT_EQ(registration->versionMajor, 2);
  EXPECT_EQ(registration->versionMinor, 3);
  EXPECT_THAT(registration->operators, ElementsAre("FixtureCopy"));
  ASSERT_EQ(registration->commands.size(), 1u);
  EXPECT_EQ(registration->commands[0].name, "ApplyFixtureCopy");
  EXPECT_EQ(registration->commands[0].scriptName, "ApplyFixtureCopy");
  // ElementsAre compares in order, so swapping two registration calls in the fixture fails here
  // even when every value above stays the same.
  EXPECT_THAT(registration->calls,
              ElementsAre("PutAuthor", "PutName", "PutEmail", "PutURL", "PutHelp", "PutVersion",
                          "RegisterOperator", "RegisterCommand"));

  EXPECT_TRUE(host.HasOperatorType("FixtureCopy"));
  // The command's Init ran at load time and declared it.
  const host::CommandDefinition* command = host.FindCommand("ApplyFixtureCopy");
  ASSERT_NE(command, nullptr);
  const host::CommandObservation declared = host::Observe(*command);
  EXPECT_EQ(declared.description, "Create an instance of FixtureCopy operator");
  // The whole list is compared: a second flag call, or the same flag passed as true, would fail.
  EXPECT_EQ(declared.flagCalls, (std::vector<std::pair<int, bool>>{{0x800000, false}}));
  ASSERT_EQ(declared.arguments.size(), 2u);
  EXPECT_EQ(declared.arguments[0].name, "CopyOut");
  EXPECT_EQ(declared.arguments[0].defaultValue, XSI::CValue("Default value0"));
  EXPECT_EQ(declared.arguments[1].name, "CopyIn");
  EXPECT_EQ(declared.arguments[1].defaultValue, XSI::CValue("Default value1"));
  EXPECT_TRUE(host.GetLog().Entries().empty()) << "a clean load logs nothing";
}

// The log is the witness for the order of teardown, so this test reads it as one complete
// sequence, from running the command to unloading the plug-in.
TEST(PluginLoadingTest, UnloadingEndsOperatorsBeforeThePluginAndForgetsItsItems) {
  host::Host host;
  const host::LoadResult result = host.LoadPlugin(FIXTURE_PLUGIN);
  ASSERT_TRUE(result.ok) << result.error;
  host.GetScene().AddObject("rig")->AddBlob("Out");
  // With no arguments the command still succeeds. Its operator is made, but two "connected to
  // nothing" lines are logged, and the expected messages below count both.
  ASSERT_TRUE(host.RunCommand("ApplyFixtureCopy", {}).status.Succeeded());
  // Init runs at the first evaluation and not at creation, so without this call the log would have
  // no FixtureCopy_Init line.
  host.Evaluate();

  ASSERT_TRUE(host.UnloadPlugin(result.pluginId));
  // Term is code inside the library, so it has to run while the library is still loaded. That is
  // why its line must come before the unloaded message.
  EXPECT_THAT(host.GetLog().Messages(),
              ElementsAre("ApplyFixtureCopy_Execute called", HasSubstr("connected to nothing"),
                          HasSubstr("connected to nothing"), "FixtureCopy_Init called",
                          "FixtureCopy_Term called", "FixturePlugin has been unloaded."));
  EXPECT_TRUE(host.GetScene().Operators().empty());
  EXPECT_FALSE(host.HasOperatorType("FixtureCopy"));
  EXPECT_EQ(host.FindCommand("ApplyFixtureCopy"), nullptr);
  EXPECT_FALSE(host.RunCommand("ApplyFixtureCopy", {}).ran);
  // A plug-in id is good for one unload; using it again returns false.
  EXPECT_FALSE(host.UnloadPlugin(result.pluginId));
  // Observed() is a record of what happened, not of what is loaded now. Use HasOperatorType or
  // FindCommand to ask about the present state.
  EXPECT_NE(host.Observed().FindRegistration("FixturePlugin"), nullptr) << "kept after unload";

  // The same library loads again as a new plug-in.
  const host::LoadResult again = host.LoadPlugin(FIXTURE_PLUGIN);
  ASSERT_TRUE(again.ok) << again.error;
  // The new id differs from the old one, so an id kept from before the unload cannot be mistaken
  // for the reloaded plug-in.
  EXPECT_NE(again.pluginId, result.pluginId);
  EXPECT_TRUE(host.HasOperatorType("FixtureCopy"));
}

TEST(PluginLoadingTest, DestroyingTheHostEndsOperatorsAndUnloadsThePlugin) {
  // Declared outside the inner block so that it outlives the host, which still prints while it is
  // being destroyed. The host's own log is gone by then, so the last two lines can be read only
  // here.
  std::ostringstream printed;
  {
    host::Host host({&printed, true});
    ASSERT_TRUE(host.LoadPlugin(FIXTURE_PLUGIN).ok);
    // Both blobs exist and are named in the arguments, so no "connected to nothing" line appears
    // in the output, unlike in the unloading test.
    host.GetScene().AddObject("rig")->AddBlob("Out");
    host.GetScene().FindObject("rig")->AddBlob("In");
    host.RunCommand("ApplyFixtureCopy",
                    XSI::CValueArray({XSI::CValue("rig.Out"), XSI::CValue("rig.In")}));
    host.Evaluate();
  }
  // The whole text is compared, so one extra warning fails the test as surely as a wrong order
  // does.
  EXPECT_EQ(printed.str(),
            "[16] ApplyFixtureCopy_Execute called\n"
            "[16] FixtureCopy_Init called\n"
            "[16] FixtureCopy_Term called\n"
            "[16] FixturePlugin has been unloaded.\n");
  // Holds only if no other host is alive on this thread, since CurrentHost would then return that
  // one.
  EXPECT_EQ(host::CurrentHost(), nullptr);
}

TEST(PluginLoadingTest, AMissingCallbackIsReportedByNameAndTheRestWorks) {
  std::ostringstream printed;
  {
    host::Host host({&printed, true});
    const host::LoadResult result = host.LoadPlugin(FIXTURE_WITHOUT_TERM);
    // A missing callback does not fail the load: ok stays true, and the gap is told through
    // missingCallbacks and one warning.
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_THAT(result.missingCallbacks, ElementsAre("FixtureCopy_Term"));
    // Asserted, not just expected, because the next line takes a reference to entry 0.
    ASSERT_EQ(host.GetLog().Entries().size(), 1u);
    const host::LogEntry& warning = host.GetLog().Entries()[0];
    EXPECT_EQ(warning.severity, host::kSeverityWarning);
    EXPECT_THAT(warning.message,
                HasSubstr("operator FixtureCopy has no callback FixtureCopy_Term"));
    // Both fixture libraries register an operator called FixtureCopy, so the path is what tells a
    // reader which of them lacks the callback.
    EXPECT_THAT(warning.message, HasSubstr(FIXTURE_WITHOUT_TERM));

    host.GetScene().AddObject("rig")->AddBlob("Out");
    host.GetScene().FindObject("rig")->AddBlob("In");
    host.RunCommand("ApplyFixtureCopy",
                    XSI::CValueArray({XSI::CValue("rig.Out"), XSI::CValue("rig.In")}));
    EXPECT_EQ(host.Evaluate().evaluated, 1);
  }
  EXPECT_THAT(printed.str(), HasSubstr("FixturePlugin has been unloaded."));
  // Together with the line above, this shows that teardown passes over the absent Term and still
  // reaches the unload.
  EXPECT_THAT(printed.str(), Not(HasSubstr("Term called")));
}

TEST(PluginLoadingTest, LibrariesThatAreNotPluginsAreRefusedWithAClearMessage) {
  // Each string in expectedText must occur somewhere in the error, which leaves the wording around
  // them free to change.
  struct Row {
    const char* label;
    const char* path;
    std::vector<std::string> expectedText;
  };
  // Texts such as "invalid ELF header" and "undefined symbol" come from the Linux dynamic loader,
  // so these rows are tied to that platform. The last row also needs symbols to be resolved at
  // load time; with lazy binding a missing function would surface only when called.
  const Row rows[] = {
      {"no XSILoadPlugin",
       FIXTURE_WITHOUT_LOAD,
       {FIXTURE_WITHOUT_LOAD, "does not export XSILoadPlugin"}},
      {"not a library",
       FIXTURE_NOT_A_LIBRARY,
       {FIXTURE_NOT_A_LIBRARY, "Cannot load", "invalid ELF header"}},
      {"missing file", FIXTURE_MISSING_FILE, {FIXTURE_MISSING_FILE, "No such file"}},
      {"unresolved symbol",
       FIXTURE_UNRESOLVED_SYMBOL,
       {FIXTURE_UNRESOLVED_SYMBOL, "undefined symbol: FixtureFunctionNobodyDefines"}},
  };
  host::Host host;
  for (const Row& row : rows) {
    // One host serves all rows, so the log is emptied first to make the count of one entry below
    // belong to this row alone.
    host.GetLog().Clear();
    const host::LoadResult result = host.LoadPlugin(row.path);
    EXPECT_FALSE(result.ok) << row.label;
    for (const std::string& text : row.expectedText) {
      EXPECT_THAT(result.error, HasSubstr(text)) << row.label;
    }
    ASSERT_EQ(host.GetLog().Entries().size(), 1u) << row.label;
    EXPECT_EQ(host.GetLog().Entries()[0].message, result.error) << row.label;
    EXPECT_EQ(host.GetLog().Entries()[0].severity, host::kSeverityError) << row.label;
  }
  // Checked after all four failures: a refused library leaves neither a loaded plug-in nor a
  // registration behind.
  EXPECT_TRUE(host.LoadedPlugins().empty());
  EXPECT_TRUE(host.Observed().registrations.empty());

  // The host carries on: a real plug-in still loads.
  EXPECT_TRUE(host.LoadPlugin(FIXTURE_PLUGIN).ok);
}

TEST(PluginLoadingTest, ASecondPluginCannotTakeARegisteredName) {
  host::Host host;
  ASSERT_TRUE(host.LoadPlugin(FIXTURE_PLUGIN).ok);
  const host::LoadResult second = host.LoadPlugin(FIXTURE_WITHOUT_TERM);
  // A name clash costs the second plug-in its items but not its load, so it gets an id and can be
  // unloaded.
  ASSERT_TRUE(second.ok);
  // Exactly two messages: this library also lacks FixtureCopy_Term, yet no warning about that
  // appears when its operator is turned away as a duplicate.
  EXPECT_THAT(host.GetLog().Messages(),
              ElementsAre(HasSubstr("operator FixtureCopy is already registered"),
                          HasSubstr("command ApplyFixtureCopy is already registered")));
  // Unloading the second leaves the first one's items in place.
  ASSERT_TRUE(host.UnloadPlugin(second.pluginId));
  // Items belong to the plug-in that registered them first, so unloading by id must not remove
  // them by name alone.
  EXPECT_TRUE(host.HasOperatorType("FixtureCopy"));
  EXPECT_NE(host.FindCommand("ApplyFixtureCopy"), nullptr);
}

// An entry point that throws is caught where the host calls it. XSILoadPlugin's throw fails the
// load, naming the library and what was thrown; any other entry point's fails that call alone:
// logged as an error (and not as a returned failure code), kept as the host's PluginFault, and
// the host carries on to the end (a later entry point still runs, the library unloads).
TEST(PluginLoadingTest, AnEntryPointThatThrowsIsCaughtAndNamed) {
  const struct {
    const char* library;
    const char* entry;
    const char* thrown;
    bool ofAnOperator;
  } rows[] = {
      {"fixture_throws_in_XSILoadPlugin", "XSILoadPlugin",
       R"(std::runtime_error: "XSILoadPlugin broke")", false},
      {"fixture_throws_in_ApplyFixtureCopy_Init", "ApplyFixtureCopy_Init",
       R"(std::runtime_error: "ApplyFixtureCopy_Init broke")", false},
      {"fixture_throws_in_ApplyFixtureCopy_Execute", "ApplyFixtureCopy_Execute",
       R"(std::runtime_error: "ApplyFixtureCopy_Execute broke")", false},
      {"fixture_throws_in_FixtureCopy_Define", "FixtureCopy_Define",
       R"(std::runtime_error: "FixtureCopy_Define broke")", true},
      {"fixture_throws_in_FixtureCopy_Init", "FixtureCopy_Init",
       R"(std::runtime_error: "FixtureCopy_Init broke")", true},
      {"fixture_throws_in_FixtureCopy_Update", "FixtureCopy_Update",
       R"(std::runtime_error: "FixtureCopy_Update broke")", true},
      {"fixture_throws_an_int_in_FixtureCopy_Update", "FixtureCopy_Update",
       "an exception of type int", true},
      {"fixture_throws_in_FixtureCopy_Term", "FixtureCopy_Term",
       R"(std::runtime_error: "FixtureCopy_Term broke")", true},
      {"fixture_throws_in_XSIUnloadPlugin", "XSIUnloadPlugin",
       R"(std::runtime_error: "XSIUnloadPlugin broke")", false},
  };
  for (const auto& row : rows) {
    const std::string path = std::string(FIXTURE_FOLDER "/") + row.library + ".so";
    const std::string fault = std::string(row.entry) + " of " + path + " threw " + row.thrown +
                              (row.ofAnOperator ? " for FixtureCopy1" : "");
    host::Host host;
    const host::LoadResult loaded = host.LoadPlugin(path);
    if (std::string(row.entry) == "XSILoadPlugin") {
      EXPECT_FALSE(loaded.ok) << row.library;
      EXPECT_EQ(loaded.error, fault + "; the library is not loaded");
      EXPECT_TRUE(host.LoadedPlugins().empty()) << row.library;
      EXPECT_TRUE(host.PluginFault().empty()) << row.library;
      continue;
    }
    ASSERT_TRUE(loaded.ok) << row.library << ": " << loaded.error;
    host.GetScene().AddObject("rig")->AddBlob("Out");
    host.GetScene().FindObject("rig")->AddBlob("In");
    const host::CommandResult command = host.RunCommand(
        "ApplyFixtureCopy", XSI::CValueArray({XSI::CValue("rig.Out"), XSI::CValue("rig.In")}));
    EXPECT_EQ(command.status.Succeeded(), std::string(row.entry) != "ApplyFixtureCopy_Execute")
        << row.library;
    const host::EvaluationReport evaluation = host.Evaluate();
    const bool updateThrew = std::string(row.entry) == "FixtureCopy_Update";
    if (command.status.Succeeded()) {
      EXPECT_EQ(evaluation.evaluated, 1) << row.library;
      EXPECT_EQ(evaluation.failed, updateThrew ? 1 : 0) << row.library;
    }
    EXPECT_TRUE(host.UnloadPlugin(loaded.pluginId)) << row.library;
    EXPECT_EQ(host.PluginFault(), fault);
    std::vector<std::string> errors;
    for (const host::LogEntry& entry : host.GetLog().Entries()) {
      EXPECT_THAT(entry.message, Not(HasSubstr("returned failure code"))) << row.library;
      if (entry.severity == host::kSeverityError) {
        errors.push_back(entry.message);
      }
    }
    EXPECT_THAT(errors, ElementsAre(fault)) << row.library;
  }
}

}  // namespace
