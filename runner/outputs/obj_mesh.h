#pragma once
// A rigger's own mesh, read from a Wavefront OBJ file, to be bound to the chains.
#include <istream>
#include <string>
#include <vector>

#include "runner/outputs/bind_mesh.h"

namespace runner {

// Reads the OBJ file at `path`: one mesh per object or group that has faces (polygons are cut
// into triangles), its positions in scene units as they sit at the rest frame, its normals as the
// file gives them or, where it gives none, made from the faces around each vertex. Materials and
// texture coordinates are not read. False, with `error` set (naming the file and what is wrong),
// when the file cannot be opened, is not a regular file, cannot be parsed, holds no face, refers
// to a vertex or normal it lacks, or holds a position that is not finite in single precision.
bool ReadObjMeshes(const std::string& path, std::vector<BindMesh>& meshes, std::string& error);

// The same, from OBJ text in `in`, named `what` in the errors ("the mesh body.obj"). Every mesh it
// gives has at least one triangle, indices within its positions and normals of unit length.
bool ParseObjMeshes(std::istream& in, const std::string& what, std::vector<BindMesh>& meshes,
                    std::string& error);

}  // namespace runner
