// A rigger's OBJ file read, and refused where it cannot be.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "runner/outputs/obj_mesh.h"

namespace {

using runner::Vector3;

namespace fs = std::filesystem;

fs::path WriteFile(const std::string& name, const std::string& text) {
  const fs::path folder =
      fs::temp_directory_path() / ("zelvar_obj_test_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path path = folder / name;
  std::ofstream(path) << text;
  return path;
}

TEST(ObjMesh, ReadsObjectsTrianglesAndNormals) {
  const fs::path path = WriteFile("two.obj",
                                  "o quad\n"
                                  "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                  "f 1 2 3 4\n"
                                  "f 1 3\n"  // two corners: no surface, passed over
                                  "o tilted\n"
                                  "v 0 0 1\nv 1 0 1\nv 0 1 1\nvn 0 0.6 0.8\n"
                                  "f 5//1 6//1 7//1\n");
  std::vector<runner::BindMesh> meshes;
  std::string error;
  ASSERT_TRUE(runner::ReadObjMeshes(path.string(), meshes, error)) << error;
  ASSERT_EQ(meshes.size(), 2u);
  EXPECT_EQ(meshes[0].name, "quad");
  EXPECT_EQ(meshes[0].positions.size(), 4u);
  EXPECT_EQ(meshes[0].triangles.size(), 6u);  // the quad cut in two, the line left out
  for (const Vector3& n : meshes[0].normals) {
    EXPECT_EQ(n, (Vector3{0, 0, 1}));  // made from the faces: counter-clockwise seen from +Z
  }
  EXPECT_EQ(meshes[1].name, "tilted");
  ASSERT_EQ(meshes[1].normals.size(), 3u);
  EXPECT_NEAR(meshes[1].normals[2][1], 0.6, 1e-12);  // as the file gives it
  EXPECT_EQ(meshes[1].positions[2], (Vector3{0, 1, 1}));
}

// Lines end at "\n", "\r\n" or a lone "\r", and statements a mesh does not need (materials, the
// reader's vertex weights with a joint past any int) are not read.
TEST(ObjMesh, LineEndsAndStatementsItDoesNotNeed) {
  std::istringstream in(
      "mtllib body.mtl\r\nv 0 0 0\r\nv 1 0 0\rv 0 1 0\nvw 0 1e67 1\rusemtl skin\nf 1 2 3\r");
  std::vector<runner::BindMesh> meshes;
  std::string error;
  ASSERT_TRUE(runner::ParseObjMeshes(in, "the mesh endings.obj", meshes, error)) << error;
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_EQ(meshes[0].positions, (std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  EXPECT_EQ(meshes[0].triangles, (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(ObjMesh, RefusesWhatItCannotRead) {
  const struct {
    fs::path path;
    const char* message;
  } cases[] = {
      {"/nonexistent/mesh.obj", "cannot read the mesh /nonexistent/mesh.obj: No such file"},
      {fs::temp_directory_path(), "is not a regular file"},
      {"/dev/zero", "is not a regular file"},
      {WriteFile("empty.obj", ""), "holds no face"},
      {WriteFile("huge.obj", "v 1e39 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"),
       "not a finite single-precision number"},
      {WriteFile("points.obj", "v 0 0 0\nv 1 0 0\n"), "holds no face"},
      {WriteFile("missing.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n"),
       "refers to a vertex or a normal it does not hold"},
      // A good object before the fault: the file gives no mesh at all.
      {WriteFile("later.obj", "o good\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\no bad\nf 1 2 7\n"),
       "refers to a vertex or a normal it does not hold"},
      {WriteFile("normal.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//4\n"),
       "refers to a vertex or a normal it does not hold"},
  };
  for (const auto& c : cases) {
    std::vector<runner::BindMesh> meshes;
    std::string error;
    EXPECT_FALSE(runner::ReadObjMeshes(c.path.string(), meshes, error)) << c.path;
    EXPECT_TRUE(meshes.empty()) << c.path;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.path << ": " << error;
  }
}

}  // namespace
