#pragma once
// The rig as a picture: front, side and top views of the curve with every vertebra's axes and the
// base and target frames, one row of views per chosen frame or all chosen frames overlaid.
#include <string>
#include <vector>

#include "runner/rig_report.h"

namespace runner {

struct PictureOptions {
  // Frames drawn (rows, or layers of the overlay), chosen evenly over the range, both ends in.
  int maxRows = 4;
  bool overlay = false;  // all chosen frames in one row, earlier frames fainter
};

// The indices of the frames drawn: all when there are at most `maxRows`, else `maxRows` spread
// evenly from the first to the last.
std::vector<std::size_t> ChooseFrames(std::size_t frameCount, int maxRows);

// The picture as an SVG document. Views: front (X to the right, Y up), side (Z to the right, Y up)
// and top (X to the right, Z down), all at one scale so that lengths compare across views. Axes:
// X red, Y green, Z blue, each scaled by the vertebra's scaling along it.
std::string RigPictureSvg(const RigReport& report, const PictureOptions& options);

}  // namespace runner
