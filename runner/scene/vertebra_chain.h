#pragma once
// The short form of a scene file that stands for N vertebrae: their objects and their
// ApplyZelvarVertebra commands, each with its ID or Percentage.
#include <string>

#include "runner/scene/scene_description.h"

namespace runner {

// How the vertebrae of a chain are placed along the curve.
enum class VertebraPlacement {
  kById,          // each vertebra's ID is its index (the rig sets IDControled)
  kByPercentage,  // each vertebra's Percentage runs evenly from `fromPercentage` to `toPercentage`
};

// N vertebrae named prefix0, prefix1, ... on one curve, reading one blob and one property set.
struct VertebraChainDescription {
  int count = 0;
  std::string prefix = "vertebra";
  std::string curve;       // the curve object's name
  std::string blob;        // argument string of the blob, such as "rig.SplineBlob"
  std::string properties;  // argument string of the property set, such as "rig.SpineProperties"
  VertebraPlacement placement = VertebraPlacement::kById;
  double fromPercentage = 0.0;
  double toPercentage = 100.0;
  std::string place;
};

// Appends the chain's vertebra objects (identity transforms) to `scene.objects` and one
// ApplyZelvarVertebra command per vertebra to `scene.commands`, in index order. The arguments are
// "<vertebra>.kine.global", "<curve>.crvlist", "<curve>.kine.global", the blob and the property
// set; the operator parameter is ID = index, or Percentage on the even spread (a single
// vertebra sits at `fromPercentage`).
void ExpandVertebraChain(const VertebraChainDescription& chain, SceneDescription& scene);

}  // namespace runner
