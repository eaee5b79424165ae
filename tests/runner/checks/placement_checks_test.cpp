// Settings that collapse or bend a spine without any other sign are warned of before the first
// frame, and the warnings count for --warnings-as-errors; the same rig set right says nothing.
#include <gtest/gtest.h>

#include <string>

#include "tests/runner/rig_process.h"

namespace {

using rigtest::Replace;

constexpr const char* kByPercentage = R"("IDControled": false)";
constexpr const char* kScaleY = R"("ScaleY": {"fcurve": [[0, 1]]})";

TEST(PlacementChecks, ACollapsingOrMisleadingSettingIsWarnedOfAndARigSetRightIsNot) {
  struct Case {
    const char* name;
    std::string scene;
    std::string warning;  // empty: the rig must warn of nothing
  };
  const std::string rig = rigtest::kRig;
  const std::string byId = Replace(rig, R"("placement": "percentage")", R"("placement": "id")");
  const Case cases[] = {
      {"placed by percentage, IDControled off", rig, ""},
      {"placed by percentage, IDControled on",
       Replace(rig, kByPercentage, R"("IDControled": true)"),
       "IDControled is on, so its 2 vertebrae are placed by their ID, but every ID is 0"},
      {"placed by ID, IDControled on", Replace(byId, kByPercentage, R"("IDControled": true)"), ""},
      {"placed by ID, IDControled off", byId,
       "IDControled is off, so its 2 vertebrae are placed by their Percentage, but every "
       "Percentage is 0"},
      {"ScaleY keyed over 0..1",
       Replace(rig, kScaleY, R"("ScaleY": {"fcurve": [[0, 0.2], [0.5, 1], [1, 0.2]]})"),
       "every key of ScaleY lies within the first percent"},
      {"ScaleXZ keyed over 0..1",
       Replace(rig, R"("ScaleXZ": {"fcurve": [[0, 1]]})",
               R"("ScaleXZ": {"fcurve": [[0, 0], [1, 1]]})"),
       "every key of ScaleXZ lies within the first percent"},
      {"ScaleAlongCurve keyed over 0..1",
       Replace(rig, R"("ScaleAlongCurve": {"fcurve": [[0, 1]]})",
               R"("ScaleAlongCurve": {"fcurve": [[0, 1], [0.99, 2]]})"),
       "every key of ScaleAlongCurve lies within the first percent"},
      {"ScaleY keyed over 0..100",
       Replace(rig, kScaleY, R"("ScaleY": {"fcurve": [[0, 0.2], [50, 1], [100, 0.2]]})"), ""},
      {"ScaleY flat within the first percent",
       Replace(rig, kScaleY, R"("ScaleY": {"fcurve": [[0, 1], [1, 1]]})"), ""},
      {"ScaleY reaching past the first percent",
       Replace(rig, kScaleY, R"("ScaleY": {"fcurve": [[0, 1], [1.5, 2]]})"), ""},
      {"a misspelt target",
       Replace(rig, R"("target.kine.global", "rig)", R"("targte.kine.global", "rig)"),
       "\"targte.kine.global\" names no object of the scene; passed on as given; the target "
       "reads as the world's axes: the automatic twist toward the target's turn is lost"},
      {"the target named by its object",
       Replace(rig, R"("target.kine.global", "rig)", R"("target", "rig)"),
       "did you mean \"target.kine.global\"? (the target reads as the world's axes: the "
       "automatic twist toward the target's turn is lost)"},
      {"a misspelt property set for the vertebrae",
       Replace(rig, R"("properties": "rig.SpineProperties")",
               R"("properties": "rig.SpinProperties")"),
       "\"rig.SpinProperties\" names no object of the scene; passed on as given; every vertebra "
       "setting reads as empty (0, false or no curve)"},
      {"a misspelt base",
       Replace(rig, R"("base.kine.global", "target)", R"("bsae.kine.global", "target)"),
       "the base reads as the world's axes: the spine starts from the world's rotation"},
  };
  for (const Case& c : cases) {
    const rigtest::RigRun run = rigtest::RunRig(
        "'" + rigtest::SceneFile("placement.json", c.scene) + "' --quiet --warnings-as-errors");
    if (c.warning.empty()) {
      EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
      EXPECT_EQ(run.err.find("warning"), std::string::npos) << c.name << ": " << run.err;
    } else {
      EXPECT_EQ(run.exitCode, 6) << c.name << ": " << run.err;
      EXPECT_NE(run.err.find("zelvar-rig: warning: "), std::string::npos) << c.name;
      EXPECT_NE(run.err.find(c.warning), std::string::npos) << c.name << ": " << run.err;
    }
  }
}

}  // namespace
