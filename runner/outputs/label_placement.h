#pragma once
// Where the picture's labels go: each beside its point, where it covers no other label and none
// of the drawing's points and lines. In pixels, y down.
#include <optional>
#include <vector>

namespace runner {

struct LabelPoint {
  double x = 0.0;
  double y = 0.0;
};

struct LabelBox {
  double left = 0.0;
  double top = 0.0;
  double width = 0.0;
  double height = 0.0;
};

// What a label must not cover: dots and line segments of the drawing, and boxes (other text).
struct LabelObstacles {
  struct Dot {
    LabelPoint centre;
    double radius = 0.0;
  };
  struct Segment {
    LabelPoint from;
    LabelPoint to;
  };
  std::vector<Dot> dots;
  std::vector<Segment> segments;
  std::vector<LabelBox> boxes;
};

// A label to place: the point it names and the size of its text.
struct LabelRequest {
  LabelPoint anchor;
  double width = 0.0;
  double height = 0.0;
};

// Places the labels in order, each at the first free spot around its anchor (nearest first,
// in eight directions at growing distances), inside `area` and clear of `obstacles` and of the
// labels placed before it. A label with no free spot within reach is left out (nullopt).
std::vector<std::optional<LabelBox>> PlaceLabels(const std::vector<LabelRequest>& requests,
                                                 const LabelObstacles& obstacles,
                                                 const LabelBox& area);

// Whether the box and the segment share a point; whether two boxes overlap.
bool Crosses(const LabelBox& box, const LabelPoint& from, const LabelPoint& to);
bool Overlaps(const LabelBox& a, const LabelBox& b);

}  // namespace runner
