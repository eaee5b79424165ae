/*
 * Sets the rotation from Euler angles, leaving scaling and translation as they were.
 */
#include "sdk/math/transformation.h"

namespace XSI {
namespace MATH {

CTransformation& CTransformation::SetRotationFromXYZAngles(const CVector3& angles) {
  rotation_.SetFromXYZAngles(angles);
  return *this;
}

}  // namespace MATH
}  // namespace XSI
