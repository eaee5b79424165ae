#pragma once
// Checks of a run's vertebrae: flips (an orientation that jumps by more than a quarter turn
// between neighbouring vertebrae or between consecutive frames) and values that became NaN,
// infinite or too large for the table.
#include <vector>

#include "runner/rig_report.h"

namespace runner {

// Orientation jumps above this many degrees count as a flip.
inline constexpr double kFlipDegrees = 90.0;

// The angle in degrees (0 to 180) of the rotation that turns orientation `a` into `b`; q and -q
// are the same orientation.
double OrientationChangeDegrees(const Quaternion& a, const Quaternion& b);

// One warning per finding, naming the vertebra and the frame: a pose value that is not finite or
// above 1e15 in magnitude (percentage, position, rotation, rotation angles, scaling), a jump above
// kFlipDegrees from the previous vertebra in the same frame, and a jump above kFlipDegrees from the
// same vertebra in the previous evaluated frame. Vertebrae whose transform was not written in a
// frame are left out of that frame's comparisons.
std::vector<RigWarning> CheckSpine(const std::vector<FrameReport>& frames);

// The same checks a frame at a time, as the run goes; it keeps only the previous frame's poses.
class SpineChecker {
 public:
  void Check(const FrameReport& frame, std::vector<RigWarning>& warnings);

 private:
  std::vector<VertebraPose> previous_;
  int previousFrame_ = 0;
  bool hasPrevious_ = false;
};

}  // namespace runner
