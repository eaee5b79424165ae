#pragma once
// The rig as a picture: front, side and top views of the curve with every vertebra's axes and the
// base and target frames, one row of views per chosen frame or all chosen frames overlaid.
#include <string>
#include <vector>

#include "runner/rig_report.h"
#include "runner/rig_sink.h"

namespace runner {

struct PictureOptions {
  // Frames drawn (rows, or layers of the overlay), chosen evenly over the range, both ends in.
  int maxRows = 4;
  bool overlay = false;  // all chosen frames in one row, earlier frames fainter
};

// The colours of a vertebra's X, Y and Z axes in the pictures and the charts.
inline constexpr const char* kAxisColours[3] = {"#d62728", "#2ca02c", "#1f77b4"};

// Text escaped for SVG (XML) content and attributes.
std::string SvgEscaped(const std::string& text);
// A coordinate as the pictures write it (two decimals).
std::string SvgNumber(double value);
// The smallest of 1, 2 or 5 times a power of ten that is at least `rough` (positive): a step for
// grid lines and chart ticks.
double NiceStep(double rough);

// The indices of the frames drawn: all when there are at most `maxRows`, else `maxRows` spread
// evenly from the first to the last.
std::vector<std::size_t> ChooseFrames(std::size_t frameCount, int maxRows);

// The picture as an SVG document. Views: front (X to the right, Y up), side (Z to the right, Y up)
// and top (X to the right, Z down), all at one scale so that lengths compare across views. Axes:
// X red, Y green, Z blue, each scaled by the vertebra's scaling along it.
std::string RigPictureSvg(const RigReport& report, const PictureOptions& options);

// Keeps, of a run, only the frames the picture draws (chosen from the header's frame range) and
// draws them at the end.
class PictureWriter : public RigSink {
 public:
  explicit PictureWriter(const PictureOptions& options);
  void Begin(const RigHeader& header) override;
  void Frame(const FrameReport& frame) override;
  void End(const RigEnding& ending) override;
  // The picture; empty before End.
  const std::string& Svg() const { return svg_; }

 private:
  PictureOptions options_;
  RigReport kept_;
  std::vector<std::size_t> chosen_;  // indices into the run's frames
  std::size_t nextChosen_ = 0;
  std::size_t frameIndex_ = 0;
  std::string svg_;
};

}  // namespace runner
