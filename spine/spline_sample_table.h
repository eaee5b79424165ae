#pragma once

#include <cstddef>
#include <type_traits>

#include "sdk/math/quaternion.h"
#include "sdk/math/vector3.h"

namespace spine {

// Number of samples along the curve; sample k stands for the percentage k * kSampleSpacing.
constexpr int kSampleCount = 32;

// The double nearest 100/31: sample 0 at the curve's start, sample 31 at exactly 100.
constexpr double kSampleSpacing = 3.225806451612903;

// The record that the spline operator stores whole in its user-data blob and every vertebra reads:
// 32 rotations (x, y, z, w) then 32 scales (x, y, z), raw little-endian doubles, 1792 bytes, no
// header. Its bytes are the blob's bytes, so the layout is fixed on every architecture.
struct SplineSampleTable {
  // Global rotation of the spine frame at each sample, unit quaternions.
  XSI::MATH::CQuaternion rotations[kSampleCount];
  // Scale factors of a vertebra at each sample: X, Y (along the spine), Z.
  XSI::MATH::CVector3 scales[kSampleCount];
};

static_assert(sizeof(SplineSampleTable) == 1792, "the stored table is 1792 bytes");
static_assert(offsetof(SplineSampleTable, rotations[31]) == 992, "rotation 31 at byte 992");
static_assert(offsetof(SplineSampleTable, scales[0]) == 1024, "scales start at byte 1024");
static_assert(offsetof(SplineSampleTable, scales[31]) == 1768, "scale 31 at byte 1768");
static_assert(std::is_trivially_copyable<SplineSampleTable>::value, "the table copies as bytes");
static_assert(std::is_standard_layout<SplineSampleTable>::value, "the table has a plain layout");

}  // namespace spine
