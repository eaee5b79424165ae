#include "runner/serve/live_rig.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// A one-frame rig of one vertebra at `x`, as a run would hand it to the page's writer.
void Feed(runner::GltfWriter& writer, double x, const char* warning) {
  runner::RigHeader header;
  header.sceneName = "made/up.json";
  header.firstFrame = 1;
  header.lastFrame = 1;
  writer.Begin(header);
  runner::FrameReport frame;
  frame.frame = 1;
  runner::VertebraPose pose;
  pose.name = "v";
  pose.position = {x, 0, 0};
  pose.rotation = {0, 0, 0, 1};
  pose.scaling = {1, 1, 1};
  pose.written = true;
  frame.vertebrae.push_back(pose);
  writer.Frame(frame);
  runner::RigEnding ending;
  ending.warnings.push_back(runner::RigWarning{warning});
  writer.End(ending);
}

// A failed run keeps the last good rig and its warnings and shows its own messages; the next good
// run replaces the rig and clears them. Each publication has a new version.
TEST(LiveRig, AFailedRunKeepsTheLastGoodRig) {
  runner::LiveRig live;
  const auto none = live.Latest();
  EXPECT_EQ(none->version, 0u);
  EXPECT_EQ(none->asset, nullptr);

  live.Publish(nullptr, "zelvar-rig: error: scene.json: broken\n");
  const auto refused = live.Latest();
  EXPECT_EQ(refused->version, 1u);
  EXPECT_EQ(refused->assetVersion, 0u);
  EXPECT_EQ(refused->asset, nullptr);

  runner::GltfWriter first{runner::GltfOptions{}};
  Feed(first, 1.0, "first warning");
  live.Publish(&first, "");
  const auto good = live.Latest();
  ASSERT_NE(good->asset, nullptr);
  EXPECT_EQ(good->version, 2u);
  EXPECT_EQ(good->assetVersion, 2u);
  EXPECT_EQ(good->asset->substr(0, 4), "glTF");
  EXPECT_EQ(good->error, "");
  EXPECT_EQ(good->info["warnings"][0]["message"], "first warning");

  live.Publish(nullptr, "zelvar-rig: error: scene.json:3:4: broken\n");
  const auto failed = live.Latest();
  EXPECT_EQ(failed->version, 3u);
  EXPECT_EQ(failed->assetVersion, 2u);
  EXPECT_EQ(failed->asset, good->asset);
  EXPECT_EQ(failed->info, good->info);
  EXPECT_EQ(failed->error, "zelvar-rig: error: scene.json:3:4: broken\n");
  // What was handed out before stays as it was.
  EXPECT_EQ(good->error, "");

  runner::GltfWriter second{runner::GltfOptions{}};
  Feed(second, 2.0, "second warning");
  live.Publish(&second, "");
  const auto mended = live.Latest();
  EXPECT_EQ(mended->assetVersion, 4u);
  EXPECT_NE(*mended->asset, *good->asset);
  EXPECT_EQ(mended->error, "");
  EXPECT_EQ(mended->info["warnings"][0]["message"], "second warning");

  // A rig that ran but whose outputs failed: the new rig, and the messages.
  live.Publish(&first, "zelvar-rig: error: cannot write the JSON report to out.json\n");
  const auto unwritten = live.Latest();
  EXPECT_EQ(unwritten->assetVersion, 5u);
  EXPECT_EQ(*unwritten->asset, *good->asset);
  EXPECT_EQ(unwritten->error, "zelvar-rig: error: cannot write the JSON report to out.json\n");
}

TEST(LiveRig, StateNamesTheVersionsAndTheError) {
  runner::LiveSnapshot snapshot;
  snapshot.version = 7;
  snapshot.assetVersion = 5;
  snapshot.error = "zelvar-rig: error: a \"quoted\" </script> message\n";
  snapshot.info = {{"scene", "s.json"}};
  const nlohmann::json state = nlohmann::json::parse(runner::StateJson(snapshot));
  EXPECT_EQ(state["version"], 7);
  EXPECT_EQ(state["asset"], 5);
  EXPECT_EQ(state["error"], snapshot.error);
  EXPECT_EQ(state["info"]["scene"], "s.json");

  const nlohmann::json fine = nlohmann::json::parse(runner::StateJson(runner::LiveSnapshot{}));
  EXPECT_TRUE(fine["error"].is_null());
  EXPECT_TRUE(fine["info"].is_null());
}

}  // namespace
