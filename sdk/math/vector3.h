#pragma once

#include <cmath>
#include <type_traits>

// Conventions of the math types: sdk/math/math.h.
// The small operations are defined inline here: they sit in the spine's per-sample loops, and the
// position-independent build would otherwise keep every call within the library out of line.

namespace XSI {
namespace MATH {

/// A 3D vector of three doubles x, y, z, stored in this order with no other data, so that an array
/// of them has the byte layout of an array of doubles.
class CVector3 {
 public:
  /// The zero vector.
  CVector3() = default;
  /// The vector (x, y, z).
  CVector3(double x, double y, double z) : x_(x), y_(y), z_(z) {}

  ///@{
  /// The components one by one, and all three at once (Set returns *this).
  double GetX() const { return x_; }
  double GetY() const { return y_; }
  double GetZ() const { return z_; }
  void PutX(double x) { x_ = x; }
  void PutY(double y) { y_ = y; }
  void PutZ(double z) { z_ = z; }
  CVector3& Set(double x, double y, double z) {
    x_ = x;
    y_ = y;
    z_ = z;
    return *this;
  }
  void Get(double& x, double& y, double& z) const {
    x = x_;
    y = y_;
    z = z_;
  }
  ///@}

  /// Euclidean length.
  double GetLength() const { return std::sqrt(GetLengthSquared()); }
  /// Sum of the squared components; no square root.
  double GetLengthSquared() const { return x_ * x_ + y_ * y_ + z_ * z_; }

  /// Unsigned angle to `other` in radians, 0 to pi. Computed as atan2(|a x b|, a . b), which stays
  /// accurate near 0 and near pi where acos of the normalised dot product loses half its digits.
  /// Either vector of zero length gives 0. Vectors of any finite length: where the products of
  /// their components could overflow or underflow, both are first scaled by powers of two.
  /// Inline: where a caller has just formed the same cross product, the compiler shares it and its
  /// length instead of computing them twice.
  double GetAngle(const CVector3& other) const {
    const double crossSquared = Cross(other).GetLengthSquared();
    const double dot = Dot(other);
    // |a x b|^2 + (a . b)^2 is |a|^2 |b|^2, which lies between m^2 and 9 m^2 for m the product of
    // the largest components; computed, it stays within 21 m^2 and above m^2 (1 - 20 eps). Inside
    // 2^-955 to 2^955 it therefore shows that m lies inside the safe 2^-480 to 2^480 without
    // forming m; outside, m itself decides.
    const double lengthsSquared = crossSquared + dot * dot;
    if (!(lengthsSquared >= 0x1p-955 && lengthsSquared <= 0x1p955)) {
      return GetAngleOfUncheckedVectors(other);
    }
    return std::atan2(std::sqrt(crossSquared), dot);
  }

  /// Dot product with `other`.
  double Dot(const CVector3& other) const { return x_ * other.x_ + y_ * other.y_ + z_ * other.z_; }
  /// Cross product this x other (right-handed).
  CVector3 Cross(const CVector3& other) const {
    return CVector3(y_ * other.z_ - z_ * other.y_, z_ * other.x_ - x_ * other.z_,
                    x_ * other.y_ - y_ * other.x_);
  }

  ///@{
  /// Exact, component-wise comparison.
  bool operator==(const CVector3& other) const {
    return x_ == other.x_ && y_ == other.y_ && z_ == other.z_;
  }
  bool operator!=(const CVector3& other) const { return !(*this == other); }
  ///@}

 private:
  /// GetAngle where the quick test of its range failed: vectors whose component products leave the
  /// safe range are first scaled by powers of two, which changes neither direction; the others take
  /// the ordinary formula.
  double GetAngleOfUncheckedVectors(const CVector3& other) const;

  double x_ = 0.0;
  double y_ = 0.0;
  double z_ = 0.0;
};

static_assert(sizeof(CVector3) == 24, "CVector3 is exactly three doubles");
static_assert(std::is_standard_layout<CVector3>::value, "CVector3 keeps a plain layout");
static_assert(std::is_trivially_copyable<CVector3>::value, "CVector3 copies as bytes");

}  // namespace MATH
}  // namespace XSI
