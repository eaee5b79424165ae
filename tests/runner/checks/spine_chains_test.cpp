#include "runner/checks/spine_chains.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace runner {
namespace {

using Chains = std::vector<std::vector<std::size_t>>;

struct Vertebra {
  const char* chain;
  double percentage;
  bool written = true;
};

std::vector<VertebraPose> Poses(const std::vector<Vertebra>& vertebrae) {
  std::vector<VertebraPose> poses;
  for (const Vertebra& vertebra : vertebrae) {
    VertebraPose& pose = poses.emplace_back();
    pose.name = "v" + std::to_string(poses.size() - 1);
    pose.chain = vertebra.chain;
    pose.percentage = vertebra.percentage;
    pose.written = vertebra.written;
  }
  return poses;
}

TEST(ChainsOf, GroupsByBlobAndOrdersByPlaceWithoutAPlaceLast) {
  const double nan = std::nan("");
  const std::vector<VertebraPose> poses = Poses({{"a", 50},
                                                 {"b", 10},
                                                 {"a", nan},
                                                 {"a", 20},
                                                 {"b", 5, false},
                                                 {"a", 20},
                                                 {"b", INFINITY},
                                                 {"b", 0}});
  EXPECT_EQ(ChainsOf(poses), (Chains{{3, 5, 0, 2}, {7, 1, 6}}));
}

// Frame after frame the tracker gives what ChainsOf gives, whether the chains keep their order,
// change it, tie (where the order in the frame decides), lose or gain vertebrae or change blobs.
TEST(ChainTracker, GivesTheChainsOfEveryFrame) {
  const double nan = std::nan("");
  const std::vector<std::vector<Vertebra>> frames = {
      {{"a", 10}, {"a", 20}, {"a", 30}},
      {{"a", 11}, {"a", 21}, {"a", 31}},        // same order
      {{"a", 20}, {"a", 20}, {"a", 31}},        // a tie in frame order
      {{"a", 20}, {"a", 10}, {"a", 31}},        // swapped
      {{"a", 20}, {"a", 20}, {"a", 31}},        // a tie again: frame order, not the kept one
      {{"a", nan}, {"a", 20}, {"a", 31}},       // no place: last
      {{"a", 5}, {"a", 20}, {"a", 31, false}},  // not written: in no chain
      {{"a", 5}, {"a", 20}, {"a", 31}},
      {{"a", 5}, {"b", 20}, {"a", 31}},  // another blob
      {{"a", 5}, {"b", 20}, {"a", 31}, {"b", 1}},
      {{"a", 5}, {"b", 20}},
      {},
  };
  ChainTracker tracker;
  for (std::size_t f = 0; f < frames.size(); ++f) {
    const std::vector<VertebraPose> poses = Poses(frames[f]);
    EXPECT_EQ(tracker.Of(poses), ChainsOf(poses)) << "frame " << f;
  }
  // A long chain turned end for end, and back.
  for (int reversed : {0, 1, 0}) {
    std::vector<Vertebra> chain;
    for (int i = 0; i < 40; ++i) {
      chain.push_back({"a", reversed ? 40.0 - i : static_cast<double>(i)});
    }
    const std::vector<VertebraPose> poses = Poses(chain);
    EXPECT_EQ(tracker.Of(poses), ChainsOf(poses)) << "reversed " << reversed;
  }
  // Seeded random walks of few distinct places, so that ties and swaps are common.
  std::mt19937 random(5);
  std::uniform_int_distribution<int> place(0, 6);
  std::uniform_int_distribution<int> pick(0, 7);
  std::vector<Vertebra> walk(8, Vertebra{"a", 0});
  for (int frame = 0; frame < 3000; ++frame) {
    Vertebra& changed = walk[pick(random)];
    switch (pick(random)) {
      case 0:
        changed.written = !changed.written;
        break;
      case 1:
        changed.chain = changed.chain[0] == 'a' ? "b" : "a";
        break;
      case 2:
        changed.percentage = nan;
        break;
      default:
        changed.percentage = place(random);
    }
    const std::vector<VertebraPose> poses = Poses(walk);
    ASSERT_EQ(tracker.Of(poses), ChainsOf(poses)) << "step " << frame;
  }
}

}  // namespace
}  // namespace runner
