#pragma once
// Charts of a run: along the spine, each vertebra's twist about the curve, its scaling in X, Y
// and Z and its place; over a frame range, the same for one vertebra frame by frame.
#include <string>
#include <vector>

#include "runner/rig_report.h"
#include "runner/rig_sink.h"

namespace runner {

struct PlotOptions {
  // The vertebra whose chain is charted along the spine and which is charted over the frames;
  // empty for the last vertebra along the first chain.
  std::string vertebra;
  // How many frames get a line along the spine, chosen evenly over the range, both ends in.
  int frameLines = 4;
};

// One vertebra's values in one frame, as the charts draw them.
struct PlottedVertebra {
  std::string name;
  int frame = 0;
  double place = 0.0;  // percent along the curve
  double twist = 0.0;  // degrees about the curve, relative to the chain's first vertebra
  Vector3 scaling{1.0, 1.0, 1.0};
};

// Keeps, of a run, the chosen vertebra's values in every frame and its chain's values in the
// frames that get a line, and draws them at the end.
class PlotWriter : public RigSink {
 public:
  explicit PlotWriter(const PlotOptions& options);
  void Begin(const RigHeader& header) override;
  void Frame(const FrameReport& frame) override;
  void End(const RigEnding& ending) override;
  // The chart as an SVG document; empty before End.
  const std::string& Svg() const { return svg_; }
  // Why there is no chart (a vertebra named that the run does not have), or empty.
  const std::string& Error() const { return error_; }
  // The values the charts along the spine draw: one list per frame that gets a line, each the
  // charted chain's vertebrae in order along the curve.
  const std::vector<std::vector<PlottedVertebra>>& AlongSpine() const { return alongSpine_; }

 private:
  PlotOptions options_;
  RigHeader header_;
  std::vector<std::size_t> chosen_;
  std::size_t nextChosen_ = 0;
  std::size_t frameIndex_ = 0;
  std::string vertebra_;            // the charted vertebra, once known
  std::vector<std::string> names_;  // every vertebra of the first frame, for the error
  std::vector<std::vector<PlottedVertebra>> alongSpine_;  // one list per line
  std::vector<PlottedVertebra> overFrames_;
  std::string svg_;
  std::string error_;
};

}  // namespace runner
