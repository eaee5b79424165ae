#pragma once
// Builds a scene description in the host's scene: objects and their transforms, curve objects
// with their NURBS curve, property sets with typed and function-curve parameters, and blobs.
// Commands are not run here (see rig_run.h).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/scene/scene.h"
#include "runner/rig_report.h"
#include "runner/scene/scene_description.h"

namespace runner {

// The built scene's animation: calling each setter with a frame sets the values keyed over
// frames (transforms, control points, property values) to their values at that frame. A keyed
// value the host cannot take at a frame (control points that are not finite, a quaternion that
// blends to zero) leaves the previous value in place and adds a warning to `animationWarnings`,
// naming the record and the frame (a held finding: over a run of frames it is told once); the
// caller takes the warnings out after each frame's setters.
struct BuiltScene {
  std::string error;  // empty when everything was built; else names the record's place
  std::vector<std::function<void(double frame)>> animation;
  std::shared_ptr<std::vector<RigWarning>> animationWarnings =
      std::make_shared<std::vector<RigWarning>>();
};

// Builds every record of `description` in `scene` with its value at `firstFrame`. A curve the
// host cannot build (its knots, its weights) is an error naming the curve's place.
BuiltScene BuildScene(const SceneDescription& description, host::Scene& scene, double firstFrame);

}  // namespace runner
