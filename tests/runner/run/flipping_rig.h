#pragma once
// Pieces of the long-run scenes that rig_run_test and parallel_run_test share: a target whose
// keyed quaternion flips sign every other frame, and a vertebra on a blob that nothing fills.
#include <string>

#include "runner/scene/scene_description.h"
#include "runner/scene/vertebra_chain.h"

namespace runner {

// The keys (JSON, without the brackets) of a quaternion for frames 1 to `frames`: a turn of
// 20 degrees every second frame, its sign changing each time.
inline std::string FlippingQuaternionKeys(int frames) {
  std::string keys;
  for (int frame = 1; frame <= frames; ++frame) {
    const char* sign = (frame - 1) / 2 % 2 == 0 ? "" : "-";
    keys += std::string(frame > 1 ? ", " : "") + "[" + std::to_string(frame) + ", [0, " + sign +
            "0.9961946980917455, 0, 0.08715574274765817]]";
  }
  return keys;
}

// Adds the blob rig.EmptyBlob, which no spline operator fills, and one vertebra "unlinked" that
// reads it, so that the run logs on every frame.
inline void AddUnfilledBlobVertebra(SceneDescription& scene) {
  scene.blobs.push_back({"rig", "EmptyBlob", {}, "test"});
  VertebraChainDescription unlinked;
  unlinked.count = 1;
  unlinked.prefix = "unlinked";
  unlinked.curve = "spine";
  unlinked.blob = "rig.EmptyBlob";
  unlinked.properties = "rig.SpineProperties";
  ExpandVertebraChain(unlinked, scene);
}

}  // namespace runner
