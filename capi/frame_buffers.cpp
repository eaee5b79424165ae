#include "capi/frame_buffers.h"

#include <cstddef>

#include "sdk/math/transformation.h"

namespace zelvar_capi {

void CopyFrame(const runner::FrameReport& report, const zelvar_frame_buffers& buffers) {
  const std::size_t count = report.vertebrae.size();
  for (std::size_t i = 0; i < count; ++i) {
    const runner::VertebraPose& pose = report.vertebrae[i];
    for (std::size_t c = 0; c < 3; ++c) {
      if (buffers.positions != nullptr)
        buffers.positions[3 * i + c] = pose.position[c];
      if (buffers.rotations != nullptr)
        buffers.rotations[3 * i + c] = pose.rotationDegrees[c];
      if (buffers.scalings != nullptr)
        buffers.scalings[3 * i + c] = pose.scaling[c];
    }
    if (buffers.quaternions != nullptr) {
      for (std::size_t c = 0; c < 4; ++c) {
        buffers.quaternions[4 * i + c] = pose.rotation[c];
      }
    }
    if (buffers.places != nullptr)
      buffers.places[i] = pose.percentage;
    if (buffers.written != nullptr)
      buffers.written[i] = pose.written ? 1 : 0;
    if (buffers.matrices == nullptr && buffers.matrices_float == nullptr) {
      continue;
    }
    // The matrix of the reported scaling, rotation and translation, as the host composes a
    // global transform: row vectors, v * S * R + T.
    XSI::MATH::CTransformation transform;
    transform.SetScaling({pose.scaling[0], pose.scaling[1], pose.scaling[2]});
    transform.SetRotationFromQuaternion(
        {pose.rotation[0], pose.rotation[1], pose.rotation[2], pose.rotation[3]});
    transform.SetTranslation({pose.position[0], pose.position[1], pose.position[2]});
    const XSI::MATH::CMatrix4 matrix = transform.GetMatrix4();
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) {
        const double value = matrix.GetValue(row, column);
        const std::size_t at = 16 * i + static_cast<std::size_t>(4 * row + column);
        if (buffers.matrices != nullptr)
          buffers.matrices[at] = value;
        if (buffers.matrices_float != nullptr)
          buffers.matrices_float[at] = static_cast<float>(value);
      }
    }
  }
}

}  // namespace zelvar_capi
