#pragma once
// A tube along a chain of vertebrae: the mesh that --gltf-mesh tube binds to each chain.
#include <cstddef>
#include <vector>

#include "runner/outputs/bind_mesh.h"
#include "runner/rig_report.h"

namespace runner {

struct TubeShape {
  double radius = 1.0;  // scene units
  int sides = 12;       // vertices around each ring, at least 3
  // Rings between each two neighbouring vertebrae, besides the ring at each vertebra (a choice:
  // three, so that a bend between two vertebrae reads as a curve).
  int ringsBetween = 3;
};

// The tube's default radius for a chain of `length` scene units at the rest frame (a choice: a
// twentieth of the chain, a slender spine whose bending shows).
double DefaultTubeRadius(double length);

// The chain's length: the polyline through its vertebrae's positions.
double ChainLength(const std::vector<Vector3>& joints);

// A tube through `joints` (positions at the rest frame, in chain order): a ring at each vertebra
// and `ringsBetween` evenly between neighbours, each ring square to the chain and turned along it
// without twisting (parallel transport), its normals pointing out; open at both ends. Each ring
// is blended between the two vertebrae on either side by its distance along the chain, into
// `influences` (one per vertex). Vertebrae at the place of the one before are passed over; an
// empty mesh for a chain of no length.
BindMesh MakeTube(const std::vector<Vector3>& joints, const TubeShape& shape,
                  std::vector<Influences>& influences);

}  // namespace runner
