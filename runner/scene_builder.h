#pragma once
// Builds a scene description in the host's scene: objects and their transforms, curve objects
// with their NURBS curve, property sets with typed and function-curve parameters, and blobs.
// Commands are not run here (see rig_run.h).
#include <functional>
#include <string>
#include <vector>

#include "host/scene/scene.h"
#include "runner/scene_description.h"

namespace runner {

// The built scene's animation: calling each setter with a frame sets the values keyed over
// frames (transforms, control points, property values) to their values at that frame.
struct BuiltScene {
  std::string error;  // empty when everything was built; else names the record's place
  std::vector<std::function<void(double frame)>> animation;
};

// Builds every record of `description` in `scene` with its value at `firstFrame`. A curve the
// host cannot build (its knots, its weights) is an error naming the curve's place.
BuiltScene BuildScene(const SceneDescription& description, host::Scene& scene, double firstFrame);

}  // namespace runner
