#include "runner/outputs/tube_mesh.h"

#include <algorithm>
#include <cmath>

#include "runner/outputs/chain_weights.h"
#include "runner/quaternion_math.h"

namespace runner {
namespace {

Vector3 Minus(const Vector3& a, const Vector3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// `v` of unit length; `fallback` where v has none.
Vector3 Unit(const Vector3& v, const Vector3& fallback) {
  const double length = std::sqrt(Dot(v, v));
  return length > 0.0 && std::isfinite(length)
             ? Vector3{v[0] / length, v[1] / length, v[2] / length}
             : fallback;
}

// A unit vector square to the unit vector `t`.
Vector3 AnySquareTo(const Vector3& t) {
  const Vector3 axis = std::fabs(t[0]) < 0.9 ? Vector3{1.0, 0.0, 0.0} : Vector3{0.0, 1.0, 0.0};
  return Unit(Cross(t, axis), {0.0, 0.0, 1.0});
}

}  // namespace

double DefaultTubeRadius(double length) {
  return length / 20.0;
}

double ChainLength(const std::vector<Vector3>& joints) {
  double length = 0.0;
  for (std::size_t i = 1; i < joints.size(); ++i) {
    const Vector3 d = Minus(joints[i], joints[i - 1]);
    length += std::sqrt(Dot(d, d));
  }
  return length;
}

BindMesh MakeTube(const std::vector<Vector3>& joints, const TubeShape& shape,
                  std::vector<Influences>& influences) {
  BindMesh mesh;
  influences.clear();
  // The vertebrae the tube passes through: each at a place of its own.
  std::vector<std::size_t> used;
  for (std::size_t i = 0; i < joints.size(); ++i) {
    if (used.empty() ||
        Dot(Minus(joints[i], joints[used.back()]), Minus(joints[i], joints[used.back()])) > 0.0) {
      used.push_back(i);
    }
  }
  if (used.size() < 2 || shape.sides < 3) {
    return mesh;
  }
  std::vector<Vector3> spans;  // the unit direction of each span
  for (std::size_t k = 0; k + 1 < used.size(); ++k) {
    spans.push_back(Unit(Minus(joints[used[k + 1]], joints[used[k]]), {1.0, 0.0, 0.0}));
  }
  const auto sides = static_cast<std::size_t>(shape.sides);
  const int between = std::max(shape.ringsBetween, 0);
  Vector3 normal = AnySquareTo(spans[0]);
  std::size_t rings = 0;
  for (std::size_t k = 0; k < used.size(); ++k) {
    const int steps = k + 1 < used.size() ? between + 1 : 1;
    for (int step = 0; step < steps; ++step) {
      const double along = static_cast<double>(step) / (between + 1);
      const std::size_t span = std::min(k, spans.size() - 1);
      // At a vertebra between two spans the ring is square to their mean direction.
      Vector3 tangent = spans[span];
      if (step == 0 && k > 0 && k < spans.size()) {
        const Vector3& before = spans[k - 1];
        tangent =
            Unit({before[0] + tangent[0], before[1] + tangent[1], before[2] + tangent[2]}, tangent);
      }
      // Parallel transport: the last ring's normal, made square to this ring's tangent.
      const double d = Dot(normal, tangent);
      normal =
          Unit({normal[0] - d * tangent[0], normal[1] - d * tangent[1], normal[2] - d * tangent[2]},
               AnySquareTo(tangent));
      const Vector3 binormal = Cross(tangent, normal);
      const Vector3& a = joints[used[span]];
      const Vector3& b = joints[used[std::min(span + 1, used.size() - 1)]];
      const double t = k + 1 < used.size() ? along : 1.0;
      const Vector3 centre{a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]),
                           a[2] + t * (b[2] - a[2])};
      ChainPlace place{used[span], t, 0.0};
      // Between vertebrae that were passed over the blend is on the last of them.
      if (used[span + 1] != used[span] + 1) {
        place.segment = used[span + 1] - 1;
      }
      const Influences weights = BlendAt(place, joints.size());
      const double pi = std::acos(-1.0);
      for (std::size_t side = 0; side < sides; ++side) {
        const double angle = 2.0 * pi * static_cast<double>(side) / static_cast<double>(sides);
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        const Vector3 out{c * normal[0] + s * binormal[0], c * normal[1] + s * binormal[1],
                          c * normal[2] + s * binormal[2]};
        mesh.positions.push_back({centre[0] + shape.radius * out[0],
                                  centre[1] + shape.radius * out[1],
                                  centre[2] + shape.radius * out[2]});
        mesh.normals.push_back(out);
        influences.push_back(weights);
      }
      ++rings;
    }
  }
  // Two triangles per side between neighbouring rings, counter-clockwise seen from outside.
  for (std::size_t ring = 0; ring + 1 < rings; ++ring) {
    for (std::size_t side = 0; side < sides; ++side) {
      const auto a = static_cast<std::uint32_t>(ring * sides + side);
      const auto b = static_cast<std::uint32_t>(ring * sides + (side + 1) % sides);
      const auto c = static_cast<std::uint32_t>(b + sides);
      const auto d = static_cast<std::uint32_t>(a + sides);
      mesh.triangles.insert(mesh.triangles.end(), {a, b, d, b, c, d});
    }
  }
  return mesh;
}

}  // namespace runner
