#pragma once
// An object's global kinematic state ("<object>.kine.global").
#include "sdk/math/transformation.h"
#include "sdk/scene/base.h"

namespace XSI {

/// The global transformation of a scene object.
class KinematicState : public ProjectItem {
 public:
  KinematicState() = default;
  /// The facade of the item `ref` names; of no item when it names another kind.
  KinematicState(const CRef& ref) : ProjectItem(ref) {}  // NOLINT

  /// The object's global transformation at `time` (the largest double means the current frame).
  MATH::CTransformation GetTransform(double time) const;
  /// Sets the object's global transformation; the host records the write at the frame of `time`.
  CStatus PutTransform(const MATH::CTransformation& transform, double time);
};

}  // namespace XSI
