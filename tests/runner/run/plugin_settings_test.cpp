// The settings whose kinds the runner checks are the settings the plug-in reads: a rig whose
// property set holds nothing is warned of each name the plug-in asks it for.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "runner/rig_sink.h"
#include "runner/run/rig_run.h"
#include "runner/scene/scene_reader.h"
#include "runner/scene/setting_kinds.h"
#include "tests/runner/rig_process.h"

namespace runner {
namespace {

TEST(PluginSettings, TheKnownSettingsAreTheNamesThePlugInReads) {
  std::string text = rigtest::kRig;
  const std::size_t from = text.find("\"parameters\": {");
  const std::size_t to = text.find("}}],", from);
  ASSERT_NE(to, std::string::npos);
  text.replace(from, to + 1 - from, "\"parameters\": {}");
  const SceneReadResult read = ReadSceneText(text, "test scene");
  ASSERT_TRUE(read.scene) << read.error;
  RunOptions options;
  options.pluginPath = rigtest::FirstPluginPath();
  ReportCollector collector;
  const RunOutcome outcome = RunRig(*read.scene, "test scene", options, collector);
  ASSERT_EQ(outcome.exitCode, kExitSuccess) << outcome.error;
  // "rig.SpineProperties lacks the parameter "Scale" that the plug-in reads ..."
  const std::string lacks = "lacks the parameter \"";
  std::set<std::string> readNames;
  for (const RigWarning& warning : collector.Report().frames.at(0).warnings) {
    const std::size_t at = warning.message.find(lacks);
    if (at != std::string::npos) {
      const std::size_t start = at + lacks.size();
      readNames.insert(warning.message.substr(start, warning.message.find('"', start) - start));
    }
  }
  const std::set<std::string> known(PluginSettingNames().begin(), PluginSettingNames().end());
  EXPECT_EQ(readNames, known);
}

}  // namespace
}  // namespace runner
