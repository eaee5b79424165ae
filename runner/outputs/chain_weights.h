#pragma once
// How a point is bound to a chain of vertebrae: to the place along the chain nearest to it,
// blended between the two vertebrae on either side of that place by the distance along the chain.
#include <cstddef>
#include <vector>

#include "runner/outputs/bind_mesh.h"
#include "runner/rig_report.h"

namespace runner {

// A place along a chain: on the segment from vertebra `segment` to vertebra `segment + 1`, at
// the fraction `along` (0 to 1) of the segment's length, `distance` away from the point asked.
struct ChainPlace {
  std::size_t segment = 0;
  double along = 0.0;
  double distance = 0.0;
};

// The place of the polyline through `joints` (in chain order, at least one) nearest to `point`;
// the first of equally near ones. A single vertebra is a segment of length 0.
ChainPlace NearestOnChain(const std::vector<Vector3>& joints, const Vector3& point);

// The weights of a place: 1 - along on the segment's first vertebra, along on its second (one
// influence where along is 0 or 1, or for a chain of one vertebra). The weights sum to 1 exactly
// in single precision.
Influences BlendAt(const ChainPlace& place, std::size_t jointCount);

}  // namespace runner
