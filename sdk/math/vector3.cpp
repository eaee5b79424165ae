#include "sdk/math/vector3.h"

#include "sdk/math/power_of_two_scaling.h"

namespace XSI {
namespace MATH {

namespace {

double LargestMagnitude(const CVector3& v) {
  return std::fmax(std::fabs(v.GetX()), std::fmax(std::fabs(v.GetY()), std::fabs(v.GetZ())));
}

}  // namespace

double CVector3::GetAngleOfUncheckedVectors(const CVector3& other) const {
  const double scale = LargestMagnitude(*this) * LargestMagnitude(other);
  // 2^-480 to 2^480: the squared length of the cross product stays within the normal range.
  if (scale >= 0x1p-480 && scale <= 0x1p480) {
    return std::atan2(Cross(other).GetLength(), Dot(other));
  }
  double a[3] = {x_, y_, z_};
  double b[3] = {other.x_, other.y_, other.z_};
  const double largestA = scaling::LargestMagnitude(a);
  const double largestB = scaling::LargestMagnitude(b);
  if (largestA == 0.0 || largestB == 0.0) {
    return 0.0;
  }
  if (std::isfinite(largestA) && std::isfinite(largestB)) {
    scaling::ScaleToUnitRange(a, largestA);
    scaling::ScaleToUnitRange(b, largestB);
  }
  const CVector3 scaledA(a[0], a[1], a[2]);
  const CVector3 scaledB(b[0], b[1], b[2]);
  return std::atan2(scaledA.Cross(scaledB).GetLength(), scaledA.Dot(scaledB));
}

}  // namespace MATH
}  // namespace XSI
