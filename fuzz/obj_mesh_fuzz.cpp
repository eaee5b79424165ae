// libFuzzer target for the reader of a rigger's OBJ mesh, and the weights and the tube it is bound
// with: any bytes must give meshes or an error message, never a crash, a read out of bounds or
// undefined behaviour; every mesh given must have triangles whose indices lie within its
// positions, normals of unit length, and weights along a chain that sum to 1.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "runner/outputs/chain_weights.h"
#include "runner/outputs/obj_mesh.h"
#include "runner/outputs/tube_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<runner::BindMesh> meshes;
  std::string error;
  const bool read = runner::ParseObjMeshes(in, "the mesh fuzz.obj", meshes, error);
  if (read == !error.empty() || read == meshes.empty()) {
    __builtin_trap();
  }
  for (const runner::BindMesh& mesh : meshes) {
    if (mesh.triangles.empty() || mesh.triangles.size() % 3 != 0 ||
        mesh.normals.size() != mesh.positions.size()) {
      __builtin_trap();
    }
    for (std::uint32_t index : mesh.triangles) {
      if (index >= mesh.positions.size()) {
        __builtin_trap();
      }
    }
    for (const runner::Vector3& n : mesh.normals) {
      if (!(std::fabs(n[0] * n[0] + n[1] * n[1] + n[2] * n[2] - 1.0) < 1e-9)) {
        __builtin_trap();
      }
    }
    // The mesh's own first vertices as a chain: the weights of every vertex, and a tube along it.
    const std::size_t joints = std::min<std::size_t>(mesh.positions.size(), 8);
    const std::vector<runner::Vector3> chain(
        mesh.positions.begin(), mesh.positions.begin() + static_cast<std::ptrdiff_t>(joints));
    for (const runner::Vector3& p : mesh.positions) {
      const runner::Influences w = runner::BlendAt(runner::NearestOnChain(chain, p), chain.size());
      float sum = 0.0f;
      for (std::size_t k = 0; k < 4; ++k) {
        sum += w.weights[k];
        if (w.weights[k] > 0.0f && w.joints[k] >= chain.size()) {
          __builtin_trap();
        }
      }
      if (sum != 1.0f) {
        __builtin_trap();
      }
    }
    std::vector<runner::Influences> influences;
    const runner::BindMesh tube = runner::MakeTube(chain, {0.1, 5, 1}, influences);
    if (influences.size() != tube.positions.size()) {
      __builtin_trap();
    }
    for (std::uint32_t index : tube.triangles) {
      if (index >= tube.positions.size()) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
