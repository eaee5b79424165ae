// The charts of a run through the built plug-in: the values the chart along the spine draws.
#include "runner/outputs/plot_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "runner/outputs/spine_twist.h"
#include "runner/run/rig_run.h"
#include "runner/scene/scene_reader.h"
#include "tests/runner/rig_process.h"

namespace runner {
namespace {

// Each plug-in library of this build (ZELVAR_RIG_PLUGINS is "Name=path,...").
std::vector<std::string> PlugInPaths() {
  std::vector<std::string> paths;
  const std::string list = ZELVAR_RIG_PLUGINS;
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end = std::min(list.find(',', start), list.size());
    const std::size_t equals = list.find('=', start);
    if (equals < end) {
      paths.push_back(list.substr(equals + 1, end - equals - 1));
    }
    start = end + 1;
  }
  return paths;
}

// Three chains share a closed circle, each with its first and last vertebra at the seam: a and b
// put from 0 to 100 percent, c from 100 down to 0. Charting each chain, the line along the spine
// runs through its vertebrae in order along the curve from the one put at 0 to the one put at
// 100, each at the place it was put, and the twist starts at 0 there and is the twist measured
// vertebra to vertebra in that order: with a manual twist of a full turn it rises step by step.
TEST(PlotWriter, ChartsChainsAtTheSeamOfAClosedCurveFromWhereTheyWerePut) {
  const std::string fixture = rigtest::ReadText(RUNNER_FIXTURES_DIR "/closed_circle_chains.json");
  const std::vector<double> places = {0, 25, 50, 75, 100};
  struct Case {
    const char* chartedVertebra;
    double manualTwist;
    std::vector<std::string> alongTheCurve;  // the chain's vertebrae from 0 to 100 percent
  };
  const std::vector<std::string> a = {"a0", "a1", "a2", "a3", "a4"};
  const std::vector<std::string> b = {"b0", "b1", "b2", "b3", "b4"};
  const std::vector<std::string> c = {"c4", "c3", "c2", "c1", "c0"};  // put from 100 down to 0
  const Case cases[] = {
      {"a2", 0.0, a},   {"b2", 0.0, b},   {"c2", 0.0, c},
      {"a2", 360.0, a}, {"b2", 360.0, b}, {"c2", 360.0, c},
  };
  const std::vector<std::string> plugIns = PlugInPaths();
  ASSERT_FALSE(plugIns.empty());
  for (const std::string& plugIn : plugIns) {
    for (const Case& test : cases) {
      const std::string label = plugIn + ", " + test.chartedVertebra + ", manual twist " +
                                std::to_string(test.manualTwist);
      const SceneReadResult read =
          ReadSceneText(rigtest::Replace(fixture, R"("ManualTwist": 0.0)",
                                         R"("ManualTwist": )" + std::to_string(test.manualTwist)),
                        "closed_circle_chains.json");
      ASSERT_TRUE(read.scene) << read.error;
      RunOptions options;
      options.pluginPath = plugIn;
      PlotOptions plot;
      plot.vertebra = test.chartedVertebra;
      PlotWriter writer(plot);
      ReportCollector collector;
      SinkList sinks;
      sinks.Add(collector);
      sinks.Add(writer);
      ASSERT_EQ(RunRig(*read.scene, "closed_circle_chains.json", options, sinks).exitCode,
                kExitSuccess)
          << label;
      ASSERT_TRUE(writer.Error().empty()) << label << ": " << writer.Error();
      ASSERT_EQ(collector.Report().frames.size(), 1u) << label;
      ASSERT_EQ(writer.AlongSpine().size(), 1u) << label;

      // The twist expected: measured from the run's own poses, in the order the chain was put.
      const std::vector<VertebraPose>& vertebrae = collector.Report().frames[0].vertebrae;
      std::vector<std::size_t> putInOrder;
      for (const std::string& name : test.alongTheCurve) {
        for (std::size_t i = 0; i < vertebrae.size(); ++i) {
          if (vertebrae[i].name == name) {
            putInOrder.push_back(i);
          }
        }
      }
      ASSERT_EQ(putInOrder.size(), test.alongTheCurve.size()) << label;
      const std::vector<double> twist = TwistAlongChain(vertebrae, putInOrder);

      const std::vector<PlottedVertebra>& line = writer.AlongSpine()[0];
      ASSERT_EQ(line.size(), test.alongTheCurve.size()) << label;
      for (std::size_t k = 0; k < line.size(); ++k) {
        EXPECT_EQ(line[k].name, test.alongTheCurve[k]) << label << ", point " << k;
        EXPECT_NEAR(line[k].place, places[k], 1e-9) << label << ", " << line[k].name;
        EXPECT_NEAR(line[k].twist, twist[k], 1e-9) << label << ", " << line[k].name;
      }
      if (test.manualTwist == 0.0) {
        for (const PlottedVertebra& v : line) {
          EXPECT_NEAR(v.twist, 0.0, 1e-9) << label << ", " << v.name;
        }
      } else {
        // A quarter of the circle a step, the twist rises by about a quarter of the turn each.
        for (std::size_t k = 1; k < line.size(); ++k) {
          EXPECT_GT(line[k].twist - line[k - 1].twist, 0.2 * test.manualTwist)
              << label << ", " << line[k - 1].name << " to " << line[k].name;
          EXPECT_LT(line[k].twist - line[k - 1].twist, 0.3 * test.manualTwist)
              << label << ", " << line[k - 1].name << " to " << line[k].name;
        }
      }
    }
  }
}

}  // namespace
}  // namespace runner
