#include "runner/outputs/label_placement.h"

#include <gtest/gtest.h>

namespace runner {
namespace {

const LabelBox kArea{0, 0, 200, 200};

TEST(LabelPlacement, LabelsOfPointsCloseTogetherDoNotOverlap) {
  // Twelve vertebrae a few pixels apart, as a spine seen end-on, with their dots as obstacles.
  std::vector<LabelRequest> requests;
  LabelObstacles obstacles;
  for (int i = 0; i < 12; ++i) {
    const LabelPoint at{100.0 + 2.0 * (i % 3), 100.0 + 1.5 * i};
    requests.push_back({at, i < 10 ? 6.2 : 12.4, 7.5});
    obstacles.dots.push_back({at, 3.5});
  }
  const std::vector<std::optional<LabelBox>> boxes = PlaceLabels(requests, obstacles, kArea);
  ASSERT_EQ(boxes.size(), requests.size());
  int placed = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (!boxes[i]) {
      continue;
    }
    ++placed;
    EXPECT_GE(boxes[i]->left, kArea.left);
    EXPECT_LE(boxes[i]->left + boxes[i]->width, kArea.left + kArea.width);
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_FALSE(boxes[j] && Overlaps(*boxes[i], *boxes[j])) << i << " and " << j;
    }
    for (const LabelObstacles::Dot& dot : obstacles.dots) {
      EXPECT_FALSE(dot.centre.x > boxes[i]->left &&
                   dot.centre.x < boxes[i]->left + boxes[i]->width &&
                   dot.centre.y > boxes[i]->top && dot.centre.y < boxes[i]->top + boxes[i]->height)
          << i;
    }
  }
  EXPECT_EQ(placed, 12);
}

TEST(LabelPlacement, LabelsKeepClearOfLinesAndStayNearTheirPoint) {
  // An axis line running left from the point: the label goes to the right of it.
  LabelObstacles obstacles;
  obstacles.segments.push_back({{50, 50}, {20, 50}});
  const auto boxes = PlaceLabels({{{50, 50}, 10, 8}}, obstacles, kArea);
  ASSERT_TRUE(boxes[0]);
  EXPECT_GT(boxes[0]->left, 50.0);
  EXPECT_FALSE(Crosses(*boxes[0], {50, 50}, {20, 50}));
  // No room anywhere within reach: the label is left out rather than drawn over the lines.
  LabelObstacles crowded;
  crowded.boxes.push_back({0, 0, 200, 200});
  EXPECT_FALSE(PlaceLabels({{{100, 100}, 10, 8}}, crowded, kArea)[0]);
}

TEST(LabelPlacement, SegmentsAndBoxesIntersectAsDrawn) {
  const LabelBox box{10, 10, 10, 10};
  struct Case {
    LabelPoint from, to;
    bool crosses;
  };
  const Case cases[] = {
      {{0, 15}, {30, 15}, true},   // straight through
      {{12, 12}, {14, 14}, true},  // inside
      {{0, 0}, {30, 30}, true},    // through the corners
      {{0, 25}, {30, 25}, false},  // below
      {{0, 5}, {5, 30}, false},    // beside, slanted
      {{25, 0}, {35, 30}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Crosses(box, c.from, c.to), c.crosses)
        << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
  }
  EXPECT_TRUE(Overlaps(box, {15, 15, 10, 10}));
  EXPECT_FALSE(Overlaps(box, {20, 10, 5, 5}));  // touching edges do not overlap
}

}  // namespace
}  // namespace runner
