#include "runner/scene/vertebra_chain.h"

#include <gtest/gtest.h>

#include "runner/scene/scene_reader.h"

namespace runner {
namespace {

TEST(VertebraChain, ExpandsIntoObjectsAndCommandsWithTheirIds) {
  VertebraChainDescription chain;
  chain.count = 3;
  chain.prefix = "tail";
  chain.curve = "spine";
  chain.blob = "rig.SplineBlob";
  chain.properties = "rig.SpineProperties";
  SceneDescription scene;
  ExpandVertebraChain(chain, scene);
  ASSERT_EQ(scene.objects.size(), 3u);
  ASSERT_EQ(scene.commands.size(), 3u);
  EXPECT_EQ(scene.objects[2].name, "tail2");
  const CommandDescription& last = scene.commands[2];
  EXPECT_EQ(last.name, "ApplyZelvarVertebra");
  const std::vector<std::string> arguments = {"tail2.kine.global", "spine.crvlist",
                                              "spine.kine.global", "rig.SplineBlob",
                                              "rig.SpineProperties"};
  EXPECT_EQ(last.arguments, arguments);
  ASSERT_EQ(last.operatorParameters.size(), 1u);
  EXPECT_EQ(last.operatorParameters[0].name, "ID");
  EXPECT_EQ(last.operatorParameters[0].value.type, ParameterType::kInt);
  EXPECT_EQ(last.operatorParameters[0].value.number.constant, 2.0);
}

// Percentages spread evenly from `from` to `to`, both ends included; one vertebra sits at `from`.
TEST(VertebraChain, SpreadsPercentagesEvenly) {
  struct Case {
    int count;
    double from;
    double to;
    std::vector<double> percentages;
  };
  const Case cases[] = {
      {5, 0.0, 100.0, {0.0, 25.0, 50.0, 75.0, 100.0}},
      {3, 20.0, 80.0, {20.0, 50.0, 80.0}},
      {1, 30.0, 90.0, {30.0}},
  };
  for (const Case& c : cases) {
    VertebraChainDescription chain;
    chain.count = c.count;
    chain.curve = "spine";
    chain.placement = VertebraPlacement::kByPercentage;
    chain.fromPercentage = c.from;
    chain.toPercentage = c.to;
    SceneDescription scene;
    ExpandVertebraChain(chain, scene);
    ASSERT_EQ(scene.commands.size(), c.percentages.size());
    for (std::size_t i = 0; i < c.percentages.size(); ++i) {
      const NamedParameter& parameter = scene.commands[i].operatorParameters[0];
      EXPECT_EQ(parameter.name, "Percentage");
      EXPECT_DOUBLE_EQ(parameter.value.number.constant, c.percentages[i])
          << "count " << c.count << ", vertebra " << i;
    }
  }
}

// The short form in a file: expanded after the objects and commands written out, and checked
// against them.
TEST(VertebraChain, ShortFormInAFileIsExpandedAndChecked) {
  const char* rig = R"({
    "objects": [{"name": "rig"}],
    "curves": [{"name": "spine", "points": [[0, 0, 0], [0, 1, 0], [0, 2, 0], [0, 3, 0]]}],
    "commands": [{"command": "ApplyZelvarSpline"}],
    "vertebrae": {"count": 2, "curve": "spine", "blob": "rig.B", "properties": "rig.P"}
  })";
  const SceneReadResult read = ReadSceneText(rig, "rig.json");
  ASSERT_TRUE(read.scene) << read.error;
  ASSERT_EQ(read.scene->commands.size(), 3u);
  EXPECT_EQ(read.scene->commands[0].name, "ApplyZelvarSpline");
  EXPECT_EQ(read.scene->commands[2].arguments[0], "vertebra1.kine.global");
  EXPECT_EQ(read.scene->objects.back().name, "vertebra1");

  const std::string clash = std::string(rig).replace(std::string(rig).find(R"({"name": "rig"})"),
                                                     15, R"({"name": "vertebra0"})");
  const SceneReadResult clashing = ReadSceneText(clash, "rig.json");
  EXPECT_NE(clashing.error.find("an object named \"vertebra0\" already exists"), std::string::npos)
      << clashing.error;

  const std::string noCurve = std::string(rig).replace(std::string(rig).find(R"("curve": "spine")"),
                                                       16, R"("curve": "neck")");
  EXPECT_NE(ReadSceneText(noCurve, "rig.json")
                .error.find("vertebrae.curve: \"neck\" is not a curve of the scene"),
            std::string::npos);
}

}  // namespace
}  // namespace runner
