#include "runner/outputs/obj_mesh.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <utility>

#include "runner/quaternion_math.h"

// Debian's tinyobjloader, compiled here from its header (so that every build, 32-bit too, has it)
// in double precision.
#define TINYOBJLOADER_IMPLEMENTATION
#define TINYOBJLOADER_USE_DOUBLE
#include <tiny_obj_loader.h>

namespace runner {
namespace {

// Each vertex's normal where the file gives none: the sum of its faces' normals, each as long as
// twice its face's area, made of unit length (+Z where the faces around it have no area).
void MakeNormals(BindMesh& mesh, const std::vector<bool>& given) {
  std::vector<Vector3> sums(mesh.positions.size(), Vector3{0.0, 0.0, 0.0});
  for (std::size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
    const Vector3& a = mesh.positions[mesh.triangles[t]];
    const Vector3& b = mesh.positions[mesh.triangles[t + 1]];
    const Vector3& c = mesh.positions[mesh.triangles[t + 2]];
    const Vector3 n =
        Cross({b[0] - a[0], b[1] - a[1], b[2] - a[2]}, {c[0] - a[0], c[1] - a[1], c[2] - a[2]});
    for (std::size_t k = 0; k < 3; ++k) {
      Vector3& sum = sums[mesh.triangles[t + k]];
      for (std::size_t i = 0; i < 3; ++i) {
        sum[i] += n[i];
      }
    }
  }
  for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
    Vector3& normal = mesh.normals[v];
    if (!given[v]) {
      normal = sums[v];
    }
    const double length = std::sqrt(Dot(normal, normal));
    normal = length > 0.0 && std::isfinite(length)
                 ? Vector3{normal[0] / length, normal[1] / length, normal[2] / length}
                 : Vector3{0.0, 0.0, 1.0};
  }
}

}  // namespace

bool ReadObjMeshes(const std::string& path, std::vector<BindMesh>& meshes, std::string& error) {
  meshes.clear();
  const std::string what = "the mesh " + path;
  std::error_code code;
  if (std::filesystem::exists(path, code) && !std::filesystem::is_regular_file(path, code)) {
    // A folder, a pipe or a device: not read, so that a device that never ends cannot hang.
    error = what + " is not a regular file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + what + ": " + std::strerror(errno);
    return false;
  }
  return ParseObjMeshes(in, what, meshes, error);
}

bool ParseObjMeshes(std::istream& in, const std::string& what, std::vector<BindMesh>& meshes,
                    std::string& error) {
  // A file refused gives no mesh at all, not those read before the fault.
  meshes.clear();
  std::vector<BindMesh> read;
  tinyobj::attrib_t attrib;
  std::vector<tinyobj::shape_t> shapes;
  std::vector<tinyobj::material_t> materials;
  // Only the statements a mesh needs reach the reader: positions, normals, texture coordinates
  // (which faces may name), faces, objects and groups, and comments. The others (materials,
  // smoothing, lines, the reader's own extensions such as vertex weights) are blanked, line for
  // line, so that the reader's line numbers stay the file's. Lines end as the reader ends them:
  // at "\n", "\r\n" or a lone "\r".
  std::string kept;
  auto keep = [&kept](const std::string& line) {
    const std::size_t start = line.find_first_not_of(" \t");
    const std::size_t end = start == std::string::npos ? start : line.find_first_of(" \t", start);
    const std::string keyword =
        start == std::string::npos ? std::string() : line.substr(start, end - start);
    const bool wanted = keyword.empty() || keyword[0] == '#' || keyword == "v" || keyword == "vn" ||
                        keyword == "vt" || keyword == "f" || keyword == "o" || keyword == "g";
    kept += wanted ? line : std::string();
    kept += '\n';
  };
  std::string line;
  for (char c; in.get(c);) {
    if (c == '\n' || c == '\r') {
      if (c == '\r' && in.peek() == '\n') {
        in.get();
      }
      keep(line);
      line.clear();
    } else {
      line += c;
    }
  }
  keep(line);
  std::istringstream statements(kept);
  std::string warning;
  std::string parseError;
  // No material reader: the file's materials are not read.
  if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &parseError, &statements, nullptr,
                        true)) {
    error = "cannot read " + what + " as OBJ: " + (parseError.empty() ? warning : parseError);
    while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) {
      error.pop_back();
    }
    return false;
  }
  for (double value : attrib.vertices) {
    // glTF stores single precision: a position past its range could not be written.
    if (!(std::fabs(value) <= std::numeric_limits<float>::max())) {
      error = what + " holds a vertex position that is not a finite single-precision number";
      return false;
    }
  }
  const std::size_t positionCount = attrib.vertices.size() / 3;
  const std::size_t normalCount = attrib.normals.size() / 3;
  for (const tinyobj::shape_t& shape : shapes) {
    if (shape.mesh.indices.empty()) {
      continue;
    }
    BindMesh mesh;
    mesh.name = shape.name;
    std::vector<bool> given;
    // One vertex per pair of position and normal that the faces name.
    std::map<std::pair<int, int>, std::uint32_t> vertexOf;
    std::vector<std::uint32_t> face;
    std::size_t next = 0;  // the face's first index in the shape's indices
    for (const unsigned char corners : shape.mesh.num_face_vertices) {
      face.clear();
      for (std::size_t c = 0; c < corners && next + c < shape.mesh.indices.size(); ++c) {
        const tinyobj::index_t& index = shape.mesh.indices[next + c];
        const bool hasNormal = index.normal_index >= 0;
        if (index.vertex_index < 0 ||
            static_cast<std::size_t>(index.vertex_index) >= positionCount ||
            (hasNormal && static_cast<std::size_t>(index.normal_index) >= normalCount)) {
          error = what + " has a face that refers to a vertex or a normal it does not hold";
          return false;
        }
        const auto key = std::make_pair(index.vertex_index, index.normal_index);
        auto [at, added] = vertexOf.emplace(key, static_cast<std::uint32_t>(mesh.positions.size()));
        if (added) {
          const auto v = static_cast<std::size_t>(index.vertex_index) * 3;
          mesh.positions.push_back(
              {attrib.vertices[v], attrib.vertices[v + 1], attrib.vertices[v + 2]});
          Vector3 normal{0.0, 0.0, 0.0};
          if (hasNormal) {
            const auto n = static_cast<std::size_t>(index.normal_index) * 3;
            normal = {attrib.normals[n], attrib.normals[n + 1], attrib.normals[n + 2]};
          }
          mesh.normals.push_back(normal);
          given.push_back(hasNormal);
        }
        face.push_back(at->second);
      }
      next += corners;
      // A polygon the reader left whole is cut as a fan; a face of fewer than three corners is
      // no surface and is passed over.
      for (std::size_t c = 1; c + 1 < face.size(); ++c) {
        mesh.triangles.insert(mesh.triangles.end(), {face[0], face[c], face[c + 1]});
      }
    }
    if (mesh.triangles.empty()) {
      continue;
    }
    MakeNormals(mesh, given);
    read.push_back(std::move(mesh));
  }
  if (read.empty()) {
    error = what + " holds no face";
    return false;
  }
  meshes = std::move(read);
  return true;
}

}  // namespace runner
