#include "runner/curve_place.h"

#include <algorithm>
#include <cmath>

namespace runner {
namespace {

double SquaredDistance(const Vector3& a, const Vector3& b) {
  const double dx = a[0] - b[0];
  const double dy = a[1] - b[1];
  const double dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

Vector3 ToWorld(const host::Point3& point, const XSI::MATH::CMatrix4& matrix) {
  auto m = [&](int row, int column) { return matrix.GetValue(row, column); };
  const double x = point.x * m(0, 0) + point.y * m(1, 0) + point.z * m(2, 0) + m(3, 0);
  const double y = point.x * m(0, 1) + point.y * m(1, 1) + point.z * m(2, 1) + m(3, 1);
  const double z = point.x * m(0, 2) + point.y * m(1, 2) + point.z * m(2, 2) + m(3, 2);
  const double w = point.x * m(0, 3) + point.y * m(1, 3) + point.z * m(2, 3) + m(3, 3);
  return {x / w, y / w, z / w};
}

std::vector<Vector3> SampleCurve(const host::NurbsCurve& curve, const XSI::MATH::CMatrix4& matrix,
                                 int count) {
  std::vector<Vector3> points;
  for (int i = 0; i < count; ++i) {
    const double percentage = 100.0 * i / (count - 1);
    points.push_back(ToWorld(curve.EvaluatePositionFromPercentage(percentage).position, matrix));
  }
  return points;
}

double NearestCurvePercentage(const host::NurbsCurve& curve, const XSI::MATH::CMatrix4& matrix,
                              const Vector3& position) {
  auto distanceAt = [&](double percentage) {
    return SquaredDistance(
        ToWorld(curve.EvaluatePositionFromPercentage(percentage).position, matrix), position);
  };
  constexpr int kSamples = 400;
  int best = 0;
  double bestDistance = distanceAt(0.0);
  for (int i = 1; i <= kSamples; ++i) {
    const double distance = distanceAt(100.0 * i / kSamples);
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  double low = 100.0 * std::max(best - 1, 0) / kSamples;
  double high = 100.0 * std::min(best + 1, kSamples) / kSamples;
  const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
  double a = high - ratio * (high - low);
  double b = low + ratio * (high - low);
  double distanceA = distanceAt(a);
  double distanceB = distanceAt(b);
  while (high - low > 1e-9) {
    if (distanceA < distanceB) {
      high = b;
      b = a;
      distanceB = distanceA;
      a = high - ratio * (high - low);
      distanceA = distanceAt(a);
    } else {
      low = a;
      a = b;
      distanceA = distanceB;
      b = low + ratio * (high - low);
      distanceB = distanceAt(b);
    }
  }
  // The ends are exact points of the curve; prefer them when the search stops within reach.
  const double middle = 0.5 * (low + high);
  if (distanceAt(0.0) <= distanceAt(middle) && best <= 1) {
    return 0.0;
  }
  if (distanceAt(100.0) <= distanceAt(middle) && best >= kSamples - 1) {
    return 100.0;
  }
  return middle;
}

Vector3 CurveDirection(const host::NurbsCurve& curve, const XSI::MATH::CMatrix4& matrix,
                       double percentage) {
  const host::Point3 t = curve.EvaluatePositionFromPercentage(percentage).tangent;
  Vector3 d{};
  for (int c = 0; c < 3; ++c) {
    d[c] = t.x * matrix.GetValue(0, c) + t.y * matrix.GetValue(1, c) + t.z * matrix.GetValue(2, c);
  }
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  return length > 0.0 ? Vector3{d[0] / length, d[1] / length, d[2] / length} : Vector3{};
}

}  // namespace runner
