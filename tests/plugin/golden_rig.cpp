/*
 * Builds one twelve-vertebra rig in a host, evaluates it under three groups of settings and writes
 * each evaluation out as text lines; a second function reads such lines back from a file for
 * comparison. All three evaluations run on the same host and scene, so their order is part of the
 * result.
 */
#include "tests/plugin/golden_rig.h"

#include <fstream>

#include "host/host.h"
#include "tests/plugin/spine_rig.h"

namespace rig {

using XSI::CValue;

std::vector<std::string> GoldenRigResults(const std::string& libraryPath) {
  std::vector<std::string> lines;
  host::Host host;
  if (!host.LoadPlugin(libraryPath).ok) {
    return lines;
  }
  constexpr int kVertebrae = 12;
  const SpineScene spine = BuildSpineScene(host.GetScene(), kVertebrae, ShapedSettings());
  const WiredSpine wired = WireSpine(host, spine);
  wired.spline->SetParameterValue("InitLength", CValue(14.5));

  const struct {
    const char* what;
    bool IDControled;
    bool AutomaticTwist;
    bool Scale;
  } evaluations[] = {
      {"by percentage, automatic twist, stretch", false, true, true},
      {"by index, automatic twist, stretch", true, true, true},
      {"by index, manual twist, no stretch", true, false, false},
  };
  for (const auto& evaluation : evaluations) {
    spine.settings->SetValue("IDControled", CValue(evaluation.IDControled));
    spine.settings->SetValue("AutomaticTwist", CValue(evaluation.AutomaticTwist));
    spine.settings->SetValue("Scale", CValue(evaluation.Scale));
    // Cleared right before evaluating, so that each section holds only its own evaluation's
    // messages and nothing logged while the rig was loaded or wired.
    host.GetLog().Clear();
    host.Evaluate();

    lines.push_back(std::string("evaluation ") + evaluation.what);
    lines.push_back("blob " + HexOf(spine.blob->Bytes()));
    for (int i = 0; i < kVertebrae; ++i) {
      lines.push_back("vertebra" + std::to_string(i) + " " +
                      HexOf(spine.vertebrae[i]->GlobalTransform()));
    }
    for (const host::LogEntry& entry : host.GetLog().Entries()) {
      lines.push_back("log " + std::to_string(entry.severity) + " " + entry.message);
    }
  }
  return lines;
}

std::vector<std::string> ReadGoldenFile(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream file(path);
  // A file that cannot be opened gives no lines, because the first getline already fails. Empty
  // lines are dropped along with the comments.
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line[0] != '#') {
      lines.push_back(line);
    }
  }
  return lines;
}

}  // namespace rig
