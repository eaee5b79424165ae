#include "sdk/scene/kinematic_state.h"

#include "host/scene/scene.h"
#include "host/sdk_access.h"

namespace XSI {

// One transformation for every frame: the time argument selects nothing when reading.
MATH::CTransformation KinematicState::GetTransform(double /*time*/) const {
  const auto* state = host::ItemAs<host::KinematicState>(ref_, host::ItemKind::kKinematicState);
  if (state == nullptr || host::IsRefused("KinematicState::GetTransform")) {
    return MATH::CTransformation();
  }
  return state->Transform();
}

CStatus KinematicState::PutTransform(const MATH::CTransformation& transform, double time) {
  auto* state = host::ItemAs<host::KinematicState>(ref_, host::ItemKind::kKinematicState);
  host::Host* current =
      state != nullptr ? host::HostAllowing("KinematicState::PutTransform") : nullptr;
  if (current == nullptr) {
    return CStatus::Fail;
  }
  state->SetTransform(transform);
  current->RecordTransformWrite(*state, time);
  return CStatus::OK;
}

}  // namespace XSI
