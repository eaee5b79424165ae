#include "sdk/math/vector3.h"

#include <cmath>

namespace XSI {
namespace MATH {

CVector3& CVector3::Set(double x, double y, double z) {
  x_ = x;
  y_ = y;
  z_ = z;
  return *this;
}

void CVector3::Get(double& x, double& y, double& z) const {
  x = x_;
  y = y_;
  z = z_;
}

double CVector3::GetLength() const {
  return std::sqrt(GetLengthSquared());
}

double CVector3::GetAngle(const CVector3& other) const {
  return std::atan2(Cross(other).GetLength(), Dot(other));
}

double CVector3::Dot(const CVector3& other) const {
  return x_ * other.x_ + y_ * other.y_ + z_ * other.z_;
}

CVector3 CVector3::Cross(const CVector3& other) const {
  return CVector3(y_ * other.z_ - z_ * other.y_, z_ * other.x_ - x_ * other.z_,
                  x_ * other.y_ - y_ * other.x_);
}

bool CVector3::operator==(const CVector3& other) const {
  return x_ == other.x_ && y_ == other.y_ && z_ == other.z_;
}

}  // namespace MATH
}  // namespace XSI
