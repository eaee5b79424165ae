#pragma once

#include <type_traits>

// Conventions of the math types: sdk/math/math.h.
// Accessors and comparison are inline so that calls within the library stay cheap (see vector3.h).

namespace XSI {
namespace MATH {

class CRotation;

/// A quaternion of four doubles stored x, y, z, w in this order, the scalar w LAST, with no other
/// data, so that an array of them has the byte layout of an array of doubles.
class CQuaternion {
 public:
  /// The identity rotation (0, 0, 0, 1).
  CQuaternion() = default;
  /// Note the argument order: the vector part x, y, z first, the scalar w last.
  CQuaternion(double x, double y, double z, double w) : x_(x), y_(y), z_(z), w_(w) {}

  ///@{
  /// The components one by one, and all four at once.
  double GetX() const { return x_; }
  double GetY() const { return y_; }
  double GetZ() const { return z_; }
  double GetW() const { return w_; }
  void PutX(double x) { x_ = x; }
  void PutY(double y) { y_ = y; }
  void PutZ(double z) { z_ = z; }
  void PutW(double w) { w_ = w; }
  ///@}
  ///@{
  /// Arguments in storage order, scalar last.
  CQuaternion& Set(double x, double y, double z, double w) {
    x_ = x;
    y_ = y;
    z_ = z;
    w_ = w;
    return *this;
  }
  void Get(double& x, double& y, double& z, double& w) const {
    x = x_;
    y = y_;
    z = z_;
    w = w_;
  }
  ///@}

  /// Takes the quaternion of `rotation`, as CRotation::GetQuaternion gives it.
  CQuaternion& SetFromRotation(const CRotation& rotation);

  /// Scales to unit length, for components of any finite size (where their squares would overflow
  /// or underflow they are first scaled by a power of two). A zero quaternion is left as it is.
  CQuaternion& Normalize();

  /// Negates the vector part in place: the inverse rotation of a unit quaternion.
  CQuaternion& Conjugate();

  /// Sets *this to the spherical interpolation from `a` (t = 0) to `b` (t = 1).
  /// This slerp takes the SHORTER arc: when a . b < 0 it interpolates towards -b, the same rotation
  /// as b. (The spine's SlerpDirect in spine/slerp_direct.h does not; it follows the sign of the
  /// dot product.) Equal inputs, or inputs that differ only in sign, give `a` exactly; t outside
  /// 0..1 extrapolates along the same great circle. The result is unit when the inputs are.
  CQuaternion& Slerp(const CQuaternion& a, const CQuaternion& b, double t);

  /// Euler angles in radians of this (unit) quaternion, applied X first, then Y, then Z.
  /// Split chosen: x in [-pi/2, pi/2], y and z in (-pi, pi], so a rotation about Y alone gives its
  /// own angle in y. Where y is +-pi/2 (gimbal lock) z is 0 and x takes the whole remaining turn.
  void GetXYZAnglesValues(double& x, double& y, double& z) const;

  ///@{
  /// Exact, component-wise comparison (q and -q compare unequal).
  bool operator==(const CQuaternion& other) const {
    return x_ == other.x_ && y_ == other.y_ && z_ == other.z_ && w_ == other.w_;
  }
  bool operator!=(const CQuaternion& other) const { return !(*this == other); }
  ///@}

 private:
  double x_ = 0.0;
  double y_ = 0.0;
  double z_ = 0.0;
  double w_ = 1.0;
};

static_assert(sizeof(CQuaternion) == 32, "CQuaternion is exactly four doubles");
static_assert(std::is_standard_layout<CQuaternion>::value, "CQuaternion keeps a plain layout");
static_assert(std::is_trivially_copyable<CQuaternion>::value, "CQuaternion copies as bytes");

}  // namespace MATH
}  // namespace XSI
