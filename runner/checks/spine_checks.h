#pragma once
// Checks of a run's vertebrae: flips (a vertebra turned further than its curve, base and target
// turn it) and values that became NaN, infinite or too large for the table.
#include <string>
#include <vector>

#include "runner/checks/spine_chains.h"
#include "runner/rig_report.h"

namespace runner {

// A turn that its inputs do not explain counts as a flip above this many degrees.
inline constexpr double kFlipDegrees = 90.0;
// A vertebra before the curve's first sample whose Y axis points further than this many degrees
// from the curve's direction is reported: the base's Y axis does not point along the curve.
inline constexpr double kMisalignedDegrees = 45.0;

// One warning per finding, naming the vertebra and the frame:
// - a pose value that is not finite or above 1e15 in magnitude (percentage, position, rotation,
//   rotation angles, scaling);
// - a vertebra near the curve's start whose Y axis is more than kMisalignedDegrees off the
//   curve's direction (a base not aligned with the curve);
// - along a chain (the vertebrae reading one blob, in order along the curve): a vertebra turned
//   from the one before it by more than kFlipDegrees beyond the turn of the curve's direction
//   between their places (a tight bend that the curve makes is no flip);
// - from the frame before, when that was the frame evaluated just before (a jump between frames
//   is no flip): a vertebra turned by more than kFlipDegrees beyond what the change of the curve's
//   direction at its place and the turns of its chain's base and target explain.
// Vertebrae whose transform was not written in a frame are left out of that frame's checks.
std::vector<RigWarning> CheckSpine(const std::vector<FrameReport>& frames);

// The same checks a frame at a time, as the run goes; it keeps only the frame evaluated before.
class SpineChecker {
 public:
  void Check(const FrameReport& frame, std::vector<RigWarning>& warnings);

 private:
  // What the checks compare of a vertebra in the previous frame.
  struct PreviousPose {
    std::string name;
    std::string chain;
    Quaternion rotation{0.0, 0.0, 0.0, 1.0};
    Vector3 direction{};      // the curve's direction at its place, Normalised
    bool comparable = false;  // written, with a finite rotation and a curve direction
  };

  ChainTracker chains_;
  // Per vertebra of the frame, kept only for their room: whether it is comparable, and its
  // curve direction Normalised (zero when it is not comparable).
  std::vector<char> comparable_;
  std::vector<Vector3> directions_;
  // Per vertebra of the frame: whether its name and chain are those of the same vertebra in the
  // previous frame, and the index of its chain in the frame's chains (kNoChain for none).
  static constexpr std::size_t kNoChain = static_cast<std::size_t>(-1);
  std::vector<char> namesKept_;
  std::vector<std::size_t> chainOf_;
  std::vector<PreviousPose> previous_;
  std::vector<ChainDrivers> previousDrivers_;
  int previousFrame_ = 0;
  bool hasPrevious_ = false;
};

}  // namespace runner
