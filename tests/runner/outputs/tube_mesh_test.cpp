// The tube along a chain that --gltf-mesh tube binds.
#include <gtest/gtest.h>

#include <cmath>

#include "runner/outputs/tube_mesh.h"

namespace {

using runner::Vector3;

float WeightSum(const runner::Influences& influences) {
  float sum = 0.0f;
  for (float w : influences.weights) {
    sum += w;
  }
  return sum;
}

double Distance(const Vector3& a, const Vector3& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// A straight chain along X: rings of the radius about the axis, normals pointing out, triangles
// wound counter-clockwise seen from outside, and each ring blended by its place between vertebrae.
TEST(TubeMesh, StraightChainGivesRingsAboutItsAxis) {
  const std::vector<Vector3> joints = {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}};
  std::vector<runner::Influences> influences;
  const runner::BindMesh tube = runner::MakeTube(joints, {0.5, 6, 3}, influences);
  // Rings: one at each vertebra and three between each two.
  ASSERT_EQ(tube.positions.size(), (3u + 2u * 3u) * 6u);
  ASSERT_EQ(influences.size(), tube.positions.size());
  ASSERT_EQ(tube.normals.size(), tube.positions.size());
  EXPECT_EQ(tube.triangles.size(), 8u * 6u * 2u * 3u);
  for (std::size_t v = 0; v < tube.positions.size(); ++v) {
    const Vector3& p = tube.positions[v];
    const Vector3 centre{p[0], 0, 0};
    EXPECT_NEAR(Distance(p, centre), 0.5, 1e-12) << v;
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(tube.normals[v][i], (p[i] - centre[i]) / 0.5, 1e-12) << v;
    }
    // The ring at x is blended between the vertebrae on either side, by its distance along.
    const runner::Influences& w = influences[v];
    double x = 0.0;
    for (std::size_t k = 0; k < 4; ++k) {
      x += w.weights[k] * joints[w.joints[k]][0];
    }
    EXPECT_NEAR(x, p[0], 1e-6) << v;
    EXPECT_EQ(WeightSum(w), 1.0f) << v;
  }
  EXPECT_EQ(influences[6 * 1].joints[0], 0u);  // x = 0.25: three quarters on the first
  EXPECT_FLOAT_EQ(influences[6 * 1].weights[0], 0.75f);
  for (std::size_t t = 0; t < tube.triangles.size(); t += 3) {
    const Vector3& a = tube.positions[tube.triangles[t]];
    const Vector3& b = tube.positions[tube.triangles[t + 1]];
    const Vector3& c = tube.positions[tube.triangles[t + 2]];
    const Vector3 u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Vector3 v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const Vector3 n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                    u[0] * v[1] - u[1] * v[0]};
    const Vector3& out = tube.normals[tube.triangles[t]];
    EXPECT_GT(n[0] * out[0] + n[1] * out[1] + n[2] * out[2], 0.0) << "triangle " << t / 3;
  }
}

// Vertebrae at the place of the one before are passed over: the tube still runs from the first
// to the last, its rings blended onto the vertebrae on either side along the chain; a chain of no
// length has no tube.
TEST(TubeMesh, CoincidentVertebraeAndAChainOfNoLength) {
  std::vector<runner::Influences> influences;
  const runner::BindMesh tube =
      runner::MakeTube({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0.1, 4, 1}, influences);
  ASSERT_EQ(tube.positions.size(), 5u * 4u);
  // The ring at x = 1.5 lies between vertebrae 2 and 3.
  EXPECT_NEAR(tube.positions[3 * 4][0], 1.5, 1e-12);
  EXPECT_EQ(influences[3 * 4].joints, (std::array<std::uint32_t, 4>{2, 3, 0, 0}));
  EXPECT_EQ(runner::MakeTube({{1, 1, 1}, {1, 1, 1}}, {0.1, 4, 1}, influences).positions.size(), 0u);
  EXPECT_TRUE(influences.empty());
  EXPECT_EQ(runner::MakeTube({{1, 1, 1}}, {0.1, 4, 1}, influences).triangles.size(), 0u);
}

// A bent chain: the rings stay square to the chain and do not twist about it, so that
// neighbouring rings' first vertices stay on the same side.
TEST(TubeMesh, BentChainRingsDoNotTwist) {
  std::vector<Vector3> joints;
  for (int i = 0; i <= 20; ++i) {
    joints.push_back({std::cos(0.15 * i) * 5, std::sin(0.15 * i) * 5, 0.2 * i});
  }
  std::vector<runner::Influences> influences;
  const runner::BindMesh tube = runner::MakeTube(joints, {0.3, 8, 2}, influences);
  const std::size_t rings = tube.positions.size() / 8;
  for (std::size_t r = 1; r < rings; ++r) {
    const Vector3& before = tube.normals[(r - 1) * 8];
    const Vector3& now = tube.normals[r * 8];
    EXPECT_GT(before[0] * now[0] + before[1] * now[1] + before[2] * now[2], 0.9) << "ring " << r;
  }
}

}  // namespace
