#pragma once
// Rotation arithmetic on the report's plain quaternions (x, y, z, w, the scalar last) and
// vectors. p ⊗ q applies q first, then p; a quaternion turns a vector as q v q*, so the images
// of the X, Y and Z axes are the rows of its matrix in the host's row-vector convention.
#include <cmath>

#include "runner/rig_report.h"

namespace runner {

inline constexpr double kDegreesPerRadian = 57.29577951308232;

inline double Dot(const Vector3& a, const Vector3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// `v` scaled to unit length; the zero vector stays zero.
inline Vector3 Normalised(const Vector3& v) {
  const double length = std::sqrt(Dot(v, v));
  return length > 0.0 ? Vector3{v[0] / length, v[1] / length, v[2] / length} : v;
}

inline Quaternion Multiply(const Quaternion& p, const Quaternion& q) {
  return {p[3] * q[0] + q[3] * p[0] + p[1] * q[2] - p[2] * q[1],
          p[3] * q[1] + q[3] * p[1] + p[2] * q[0] - p[0] * q[2],
          p[3] * q[2] + q[3] * p[2] + p[0] * q[1] - p[1] * q[0],
          p[3] * q[3] - p[0] * q[0] - p[1] * q[1] - p[2] * q[2]};
}

inline Quaternion Conjugate(const Quaternion& q) {
  return {-q[0], -q[1], -q[2], q[3]};
}

// `q` scaled to unit length; a zero quaternion gives the identity.
inline Quaternion NormalisedQuaternion(const Quaternion& q) {
  const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  return length > 0.0 ? Quaternion{q[0] / length, q[1] / length, q[2] / length, q[3] / length}
                      : Quaternion{0.0, 0.0, 0.0, 1.0};
}

// The image of the Y axis under the unit quaternion `q`.
inline Vector3 YAxisOf(const Quaternion& q) {
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  return {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)};
}

// The smallest rotation that carries the direction `a` onto `b`, both as Normalised gives them.
// Opposite directions give a half turn about an axis perpendicular to both.
inline Quaternion RotationBetweenNormalised(const Vector3& a, const Vector3& b) {
  const double cosine = Dot(a, b);
  if (cosine < -1.0 + 1e-12) {
    const Vector3 other = std::fabs(a[0]) < 0.9 ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
    const Vector3 axis = Normalised(Cross(a, other));
    return {axis[0], axis[1], axis[2], 0.0};
  }
  const Vector3 axis = Cross(a, b);
  return NormalisedQuaternion({axis[0], axis[1], axis[2], 1.0 + cosine});
}

// The smallest rotation that carries the direction `from` onto `to` (neither need be of unit
// length).
inline Quaternion RotationBetween(const Vector3& from, const Vector3& to) {
  return RotationBetweenNormalised(Normalised(from), Normalised(to));
}

// The angle in degrees (0 to 180) of the rotation that turns orientation `a` into `b`; q and -q
// are the same orientation.
// The cosine of half the angle that OrientationChangeDegrees gives (0 to 1), without its acos.
inline double OrientationChangeHalfCosine(const Quaternion& a, const Quaternion& b) {
  const double lengths = std::sqrt((a[0] * a[0] + a[1] * a[1] + a[2] * a[2] + a[3] * a[3]) *
                                   (b[0] * b[0] + b[1] * b[1] + b[2] * b[2] + b[3] * b[3]));
  const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  return std::fmin(1.0, std::fabs(dot) / lengths);
}

inline double OrientationChangeDegrees(const Quaternion& a, const Quaternion& b) {
  return 2.0 * std::acos(OrientationChangeHalfCosine(a, b)) * kDegreesPerRadian;
}

// The signed angle in degrees (-180 to 180) by which `b` is turned from `a` about the unit axis
// `axis`, for `b` a turn of `a` about that axis (any other part of the turn is ignored).
inline double TurnAboutDegrees(const Quaternion& a, const Quaternion& b, const Vector3& axis) {
  Quaternion r = Multiply(b, Conjugate(a));
  if (r[3] < 0.0) {
    r = {-r[0], -r[1], -r[2], -r[3]};
  }
  return 2.0 * std::atan2(r[0] * axis[0] + r[1] * axis[1] + r[2] * axis[2], r[3]) *
         kDegreesPerRadian;
}

}  // namespace runner
