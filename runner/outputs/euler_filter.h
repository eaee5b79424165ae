#pragma once
// Continuous Euler angles for the table. One rotation has many XYZ Euler triples: each angle may
// gain whole turns, and (x, y, z) is the same rotation as (x + 180, 180 - y, z + 180). The host
// gives the triple with each angle in its principal range, which jumps where a smooth rotation
// crosses a range's edge. The filter instead gives, of the equivalent triples, the one nearest a
// reference: along a chain the vertebra before it, and for a chain's first vertebra itself in the
// previous frame, as animation tools' Euler filters do.
#include <string>
#include <vector>

#include "runner/checks/spine_chains.h"
#include "runner/rig_report.h"

namespace runner {

// Of the XYZ Euler triples (degrees, X applied first) equivalent to `angles`, the one nearest
// `reference` (the smallest sum of squared differences).
Vector3 NearestEquivalentEuler(const Vector3& angles, const Vector3& reference);

// Filters a run's frames in order; it keeps only the previous frame's angles.
class EulerFilter {
 public:
  // The filtered angles of each of `frame`'s vertebrae, in the frame's order. A vertebra not
  // written in the frame keeps the host's angles.
  // The result stays valid until the next call.
  const std::vector<Vector3>& Filter(const FrameReport& frame);

 private:
  ChainTracker chains_;
  std::vector<std::string> previousNames_;
  std::vector<Vector3> previous_;
  std::vector<bool> previousWritten_;
  std::vector<Vector3> filtered_;  // kept between calls only for its room
};

}  // namespace runner
