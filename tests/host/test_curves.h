#pragma once
// Curves for the host's tests.
#include <utility>
#include <vector>

#include "host/curves/nurbs_curve.h"

namespace host_test {

// A degree-1 curve through `points`, in order.
inline host::NurbsCurve Polyline(std::vector<host::Point3> points) {
  std::vector<host::ControlPoint> controls;
  for (const host::Point3& point : points) {
    controls.push_back({point, 1.0});
  }
  return std::move(*host::NurbsCurve::CreateOpenUniform(std::move(controls), 1).curve);
}

// The straight segment from the origin to (length, 0, 0).
inline host::NurbsCurve StraightLine(double length) {
  return Polyline({{0.0, 0.0, 0.0}, {length, 0.0, 0.0}});
}

}  // namespace host_test
