#include "runner/outputs/label_placement.h"

#include <algorithm>
#include <cmath>

namespace runner {
namespace {

// Clearance kept between a label and anything else, in pixels.
constexpr double kClearance = 1.5;

LabelBox Grown(const LabelBox& box, double by) {
  return {box.left - by, box.top - by, box.width + 2 * by, box.height + 2 * by};
}

bool Inside(const LabelBox& box, const LabelPoint& p) {
  return p.x >= box.left && p.x <= box.left + box.width && p.y >= box.top &&
         p.y <= box.top + box.height;
}

bool Contains(const LabelBox& outer, const LabelBox& inner) {
  return inner.left >= outer.left && inner.top >= outer.top &&
         inner.left + inner.width <= outer.left + outer.width &&
         inner.top + inner.height <= outer.top + outer.height;
}

double DistanceToBox(const LabelBox& box, const LabelPoint& p) {
  const double dx = std::max({box.left - p.x, 0.0, p.x - (box.left + box.width)});
  const double dy = std::max({box.top - p.y, 0.0, p.y - (box.top + box.height)});
  return std::hypot(dx, dy);
}

bool Free(const LabelBox& box, const LabelObstacles& obstacles,
          const std::vector<LabelBox>& placed) {
  const LabelBox padded = Grown(box, kClearance);
  for (const LabelObstacles::Dot& dot : obstacles.dots) {
    if (DistanceToBox(padded, dot.centre) < dot.radius) {
      return false;
    }
  }
  for (const LabelObstacles::Segment& segment : obstacles.segments) {
    if (Crosses(padded, segment.from, segment.to)) {
      return false;
    }
  }
  for (const LabelBox& other : obstacles.boxes) {
    if (Overlaps(padded, other)) {
      return false;
    }
  }
  return std::none_of(placed.begin(), placed.end(),
                      [&](const LabelBox& other) { return Overlaps(padded, other); });
}

}  // namespace

bool Overlaps(const LabelBox& a, const LabelBox& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

// Liang-Barsky: clips the segment to the box; they share a point when something is left.
bool Crosses(const LabelBox& box, const LabelPoint& from, const LabelPoint& to) {
  if (Inside(box, from) || Inside(box, to)) {
    return true;
  }
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  double enter = 0.0;
  double leave = 1.0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {from.x - box.left, box.left + box.width - from.x, from.y - box.top,
                       box.top + box.height - from.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) {
        return false;
      }
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      enter = std::max(enter, t);
    } else {
      leave = std::min(leave, t);
    }
  }
  return enter <= leave;
}

std::vector<std::optional<LabelBox>> PlaceLabels(const std::vector<LabelRequest>& requests,
                                                 const LabelObstacles& obstacles,
                                                 const LabelBox& area) {
  // Gaps between the anchor and the label's nearest edge; directions from the left round,
  // the left and right first since text is wider than tall.
  constexpr double kGaps[] = {4.0, 9.0, 15.0, 23.0, 33.0};
  constexpr double kDirections[][2] = {{-1, 0}, {1, 0}, {-1, -1}, {1, -1},
                                       {-1, 1}, {1, 1}, {0, -1},  {0, 1}};
  std::vector<std::optional<LabelBox>> boxes;
  std::vector<LabelBox> placed;
  for (const LabelRequest& request : requests) {
    std::optional<LabelBox> chosen;
    for (double gap : kGaps) {
      for (const auto& direction : kDirections) {
        // The box's centre, so that its nearest edge lies `gap` from the anchor.
        const double cx = request.anchor.x + direction[0] * (gap + request.width / 2);
        const double cy = request.anchor.y + direction[1] * (gap + request.height / 2);
        const LabelBox box{cx - request.width / 2, cy - request.height / 2, request.width,
                           request.height};
        if (Contains(area, box) && Free(box, obstacles, placed)) {
          chosen = box;
          break;
        }
      }
      if (chosen) {
        break;
      }
    }
    if (chosen) {
      placed.push_back(*chosen);
    }
    boxes.push_back(chosen);
  }
  return boxes;
}

}  // namespace runner
