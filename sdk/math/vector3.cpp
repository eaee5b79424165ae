#include "sdk/math/vector3.h"

#include <cmath>

namespace XSI {
namespace MATH {

double CVector3::GetAngle(const CVector3& other) const {
  return std::atan2(Cross(other).GetLength(), Dot(other));
}

}  // namespace MATH
}  // namespace XSI
