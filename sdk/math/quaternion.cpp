#include "sdk/math/quaternion.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "sdk/math/power_of_two_scaling.h"
#include "sdk/math/rotation.h"

namespace XSI {
namespace MATH {

CQuaternion& CQuaternion::SetFromRotation(const CRotation& rotation) {
  *this = rotation.GetQuaternion();
  return *this;
}

CQuaternion& CQuaternion::Normalize() {
  const double lengthSquared = x_ * x_ + y_ * y_ + z_ * z_ + w_ * w_;
  if (scaling::SumOfSquaresIsSafe(lengthSquared)) {
    const double length = std::sqrt(lengthSquared);
    return Set(x_ / length, y_ / length, z_ / length, w_ / length);
  }
  // Squares that overflow or underflow: scaled by a power of two first, which is exact.
  double q[4] = {x_, y_, z_, w_};
  const double largest = scaling::LargestMagnitude(q);
  if (largest == 0.0) {
    return *this;
  }
  if (std::isfinite(largest)) {
    scaling::ScaleToUnitRange(q, largest);
  }
  const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  return Set(q[0] / length, q[1] / length, q[2] / length, q[3] / length);
}

CQuaternion& CQuaternion::Conjugate() {
  return Set(-x_, -y_, -z_, w_);
}

namespace {

// What Slerp makes of a pair before t: the sign that puts b on a's side (-1 when a . b < 0), the
// angle theta between a and that b as 4-vectors, and its sine (0 when theta is).
struct SlerpArc {
  double sign;
  double theta;
  double sinTheta;
};

SlerpArc ArcBetween(const CQuaternion& a, const CQuaternion& b) {
  const double dot =
      a.GetX() * b.GetX() + a.GetY() * b.GetY() + a.GetZ() * b.GetZ() + a.GetW() * b.GetW();
  SlerpArc arc;
  arc.sign = dot < 0.0 ? -1.0 : 1.0;
  const double bx = arc.sign * b.GetX(), by = arc.sign * b.GetY(), bz = arc.sign * b.GetZ(),
               bw = arc.sign * b.GetW();
  // The angle from the difference and the sum of the two: accurate for nearly equal inputs, where
  // acos of the dot product would lose half of its digits.
  const double dx = a.GetX() - bx, dy = a.GetY() - by, dz = a.GetZ() - bz, dw = a.GetW() - bw;
  const double sx = a.GetX() + bx, sy = a.GetY() + by, sz = a.GetZ() + bz, sw = a.GetW() + bw;
  arc.theta = 2.0 * std::atan2(std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw),
                               std::sqrt(sx * sx + sy * sy + sz * sz + sw * sw));
  arc.sinTheta = arc.theta == 0.0 ? 0.0 : std::sin(arc.theta);
  return arc;
}

// The last pair slerped on this thread, bit for bit, and its arc: the vertebrae of a spine slerp
// between the same two samples one after another, and an arc costs an arc tangent, two square
// roots and a sine. Bits, not values, are compared, so that a hit gives exactly what the pair
// gives (signed zeros and not-a-numbers included). Zero at the start of every thread, which is
// the arc of the pair of zeros (theta 0, for which the sign is never read), so no flag says
// whether it holds a pair yet.
struct LastSlerp {
  double a[4];
  double b[4];
  SlerpArc arc;
};
static_assert(std::is_trivial<LastSlerp>::value, "plain thread storage");

// Plain __thread storage of the initial-exec model, as the host's own, so that a read is a load
// and not a call; 88 bytes, within the static space the loader keeps for a library opened later.
__thread LastSlerp lastSlerp [[gnu::tls_model("initial-exec")]];

}  // namespace

CQuaternion& CQuaternion::Slerp(const CQuaternion& a, const CQuaternion& b, double t) {
  LastSlerp& last = lastSlerp;
  if (std::memcmp(last.a, &a, sizeof last.a) != 0 || std::memcmp(last.b, &b, sizeof last.b) != 0) {
    last.arc = ArcBetween(a, b);
    std::memcpy(last.a, &a, sizeof last.a);
    std::memcpy(last.b, &b, sizeof last.b);
  }
  const SlerpArc arc = last.arc;
  if (arc.theta == 0.0) {
    *this = a;
    return *this;
  }
  const double bx = arc.sign * b.x_, by = arc.sign * b.y_, bz = arc.sign * b.z_,
               bw = arc.sign * b.w_;
  const double angleA = (1.0 - t) * arc.theta;
  const double angleB = t * arc.theta;
  // At t = 0 or 1 (a vertebra on a sample) one angle is theta, whose sine the arc holds, and the
  // other is +-0, whose sine is itself exactly; theta not a number takes the calls.
  double sineA, sineB;
  if (t == 0.0 && angleA == arc.theta) {
    sineA = arc.sinTheta;
    sineB = angleB;
  } else if (t == 1.0 && angleB == arc.theta) {
    sineA = angleA;
    sineB = arc.sinTheta;
  } else {
    sineA = std::sin(angleA);
    sineB = std::sin(angleB);
  }
  const double weightA = sineA / arc.sinTheta;
  const double weightB = sineB / arc.sinTheta;
  return Set(weightA * a.x_ + weightB * bx, weightA * a.y_ + weightB * by,
             weightA * a.z_ + weightB * bz, weightA * a.w_ + weightB * bw);
}

void CQuaternion::GetXYZAnglesValues(double& x, double& y, double& z) const {
  // Elements of the column-vector matrix Rz(z) * Ry(y) * Rx(x) (the transpose of the row-vector
  // matrix of CRotation::GetMatrix), written with cy = cos(y) and so on.
  const double cyCz = 1.0 - 2.0 * (y_ * y_ + z_ * z_);  // (0,0)
  const double cySz = 2.0 * (x_ * y_ + w_ * z_);        // (1,0)
  const double sinY = 2.0 * (w_ * y_ - x_ * z_);        // -(2,0)
  const double cySx = 2.0 * (y_ * z_ + w_ * x_);        // (2,1)
  const double cyCx = 1.0 - 2.0 * (x_ * x_ + y_ * y_);  // (2,2)
  // Of the two Euler triples of a rotation, take the one with cos(x) >= 0; cos(y) then carries
  // the sign, so y covers the whole turn.
  const double sign = cyCx < 0.0 ? -1.0 : 1.0;
  const double cosY = sign * std::sqrt(cyCz * cyCz + cySz * cySz);
  y = std::atan2(sinY, cosY);
  if (std::abs(cosY) > 1e-12) {
    x = std::atan2(sign * cySx, sign * cyCx);
    z = std::atan2(sign * cySz, sign * cyCz);
  } else {
    // Gimbal lock: only x + z or x - z is defined; put it all in x.
    const double cx = 1.0 - 2.0 * (x_ * x_ + z_ * z_);  // (1,1) when z = 0
    const double sx = 2.0 * (w_ * x_ - y_ * z_);        // -(1,2) when z = 0
    x = std::atan2(sx, cx);
    z = 0.0;
  }
}

}  // namespace MATH
}  // namespace XSI
