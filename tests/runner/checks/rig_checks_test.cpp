// A host call that fails while a command runs can leave the rig half-built (a port unconnected,
// an operator missing, unconnected or without a parameter) while every command returns success,
// as the plug-in must. The checks name each such command, and say nothing of a complete rig.
#include "runner/checks/rig_checks.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "runner/scene/scene_builder.h"
#include "runner/scene/scene_reader.h"
#include "tests/runner/rig_process.h"

namespace runner {
namespace {

// What a command's operators are: type, whether joined to the graph, what each port is connected
// to and which parameters they have. A command whose operator is complete has the wiring of the
// same command run without refusals.
std::string Wiring(const CommandRun& run) {
  std::ostringstream text;
  for (const host::ItemHandle& handle : run.made) {
    const auto* op = static_cast<const host::Operator*>(handle.Get());
    text << op->Type() << (op->IsConnected() ? " connected" : " unconnected") << "; out ";
    const host::Port* output = op->OutputPort();
    text << (output == nullptr  ? "none"
             : output->Target() ? output->Target()->FullName()
                                : "unresolved");
    for (const auto& input : op->InputPorts()) {
      text << "; in " << (input->Target() ? input->Target()->FullName() : "unresolved");
    }
    for (const auto& parameter : op->Parameters().All()) {
      text << "; " << parameter->Name();
    }
  }
  return text.str();
}

// The rig of kRig built in a host, its commands run with the SDK calls of the given numbers
// refused (counted from the first command on), then checked.
struct CheckedRig {
  host::Host host;
  std::vector<CommandRun> runs;
  std::vector<RigWarning> warnings;
  std::size_t callsCounted = 0;

  CheckedRig(const SceneDescription& scene, const std::set<std::size_t>& refused) {
    EXPECT_TRUE(BuildScene(scene, host.GetScene(), 1.0).error.empty());
    const host::LoadResult load = host.LoadPlugin(rigtest::FirstPluginPath());
    EXPECT_TRUE(load.ok) << load.error;
    host.RefuseCallNumbers(refused);
    for (const CommandDescription& command : scene.commands) {
      XSI::CValueArray arguments;
      for (const std::string& argument : command.arguments) {
        arguments.Add(XSI::CValue(XSI::CString(argument)));
      }
      const std::size_t before = host.GetScene().Operators().size();
      const host::CommandResult result = host.RunCommand(command.name, arguments);
      EXPECT_TRUE(result.ran);
      EXPECT_EQ(result.status.GetCode(), 0) << command.place;
      CommandRun& run = runs.emplace_back(CommandRun{&command, {}});
      for (std::size_t i = before; i < host.GetScene().Operators().size(); ++i) {
        run.made.emplace_back(host.GetScene().Operators()[i].get());
      }
    }
    callsCounted = host.CountedCalls();
    host.AllowAll();
    warnings = CheckRig(host, runs);
  }
};

TEST(RigChecks, EveryHalfBuiltCommandIsNamedAndACompleteRigPassesSilently) {
  const SceneReadResult read = ReadSceneText(rigtest::kRig, "rig.json");
  ASSERT_TRUE(read.scene) << read.error;
  const SceneDescription& scene = *read.scene;

  const CheckedRig reference(scene, {});
  EXPECT_TRUE(reference.warnings.empty()) << reference.warnings.front().message;
  ASSERT_GT(reference.callsCounted, 10u);
  std::vector<std::string> complete;
  for (const CommandRun& run : reference.runs) {
    complete.push_back(Wiring(run));
  }

  // Every call refused alone (i == j), and every pair of calls.
  std::size_t halfBuilt = 0;
  for (std::size_t i = 0; i < reference.callsCounted; ++i) {
    for (std::size_t j = i; j < reference.callsCounted; ++j) {
      const CheckedRig rig(scene, {i, j});
      bool anyIncomplete = false;
      for (std::size_t c = 0; c < rig.runs.size(); ++c) {
        if (Wiring(rig.runs[c]) == complete[c]) {
          continue;
        }
        anyIncomplete = true;
        const std::string what = scene.commands[c].place + " " + scene.commands[c].name + ": ";
        bool named = false;
        for (const RigWarning& warning : rig.warnings) {
          named = named || warning.message.rfind(what, 0) == 0;
        }
        EXPECT_TRUE(named) << "calls " << i << " and " << j << " refused: " << what
                           << Wiring(rig.runs[c]) << " is not named";
      }
      if (!anyIncomplete) {
        EXPECT_TRUE(rig.warnings.empty())
            << "calls " << i << " and " << j << " refused: " << rig.warnings.front().message;
      }
      halfBuilt += anyIncomplete ? 1 : 0;
    }
  }
  // Most refusals leave the rig complete, but a good share do not.
  EXPECT_GT(halfBuilt, reference.callsCounted);
  std::cout << reference.callsCounted << " calls, " << halfBuilt
            << " refusals of one or two left the rig half-built\n";
}

}  // namespace
}  // namespace runner
