#pragma once
// A mesh to be driven by a chain's vertebrae: its shape at the rest frame and, per vertex, the
// vertebrae that move it and how much.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runner/rig_report.h"

namespace runner {

// A triangle mesh in scene space (scene units), as it sits at the rest frame.
struct BindMesh {
  std::string name;
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;          // one per position, of unit length
  std::vector<std::uint32_t> triangles;  // three position indices each, counter-clockwise
};

// The vertebrae that move one vertex: indices into the chain (in chain order) and weights that
// sum to 1. Unused places have weight 0 and index 0, as glTF asks.
struct Influences {
  std::array<std::uint32_t, 4> joints{};
  std::array<float, 4> weights{};
};

}  // namespace runner
