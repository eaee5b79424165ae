#pragma once
// A whole spine rig in the stand-in host, wired through the plug-in's own commands: a two-turn
// helix curve, a base, a target, the spine settings, the blob and the vertebrae.
#include <string>
#include <vector>

#include "host/curves/fcurve.h"
#include "host/curves/nurbs_curve.h"
#include "host/host.h"
#include "sdk/math/transformation.h"
#include "sdk/scene/value.h"
#include "spine/release.h"
#include "spine/spline_samples.h"
#include "spine/vertebra.h"

namespace rig {

// The `SpineProperties` parameters, with values that make every setting matter.
struct SpineSettings {
  bool Scale = true;
  double Y_Weight = 0.75;
  double XZ_Weight = 0.5;
  host::FCurve ScaleY;
  host::FCurve ScaleXZ;
  bool AutomaticTwist = true;
  double ManualTwist = 40.0;
  bool IDControled = false;
  bool DoScaleAlongCurve = true;
  double VertebraScale = 0.9;
  int VertebraCount = 0;  // 0: the rig's own vertebra count
  host::FCurve ScaleAlongCurve;
};

// Settings with shaped profiles (keys that vary along the spine).
SpineSettings ShapedSettings();

// A helix of `turns` turns about +Y, radius `radius`, rising `height`, as a cubic NURBS curve.
host::NurbsCurve HelixCurve(double turns, double radius, double height);

// The scene objects of one rig. Names: curve object "spine", "base", "target", the settings
// "rig.SpineProperties", the blob "rig.SplineBlob", vertebrae "vertebra0", "vertebra1", ...
struct SpineScene {
  host::Object3D* curve = nullptr;
  host::Object3D* base = nullptr;
  host::Object3D* target = nullptr;
  host::PropertySet* settings = nullptr;
  host::Blob* blob = nullptr;
  std::vector<host::Object3D*> vertebrae;
};

// Adds the rig's objects to the scene, with rotated, scaled and moved curve, base and target.
SpineScene BuildSpineScene(host::Scene& scene, int vertebraCount, const SpineSettings& settings);

// The object names the commands are run with, in argument order.
XSI::CValueArray SplineCommandArguments();
XSI::CValueArray VertebraCommandArguments(int vertebra);

// The operator a command returned in "ReturnValue", or null.
host::Operator* ReturnedOperator(const host::CommandResult& result);

// The operators of a wired rig.
struct WiredSpine {
  host::Operator* spline = nullptr;
  std::vector<host::Operator*> vertebrae;
};

// The percentage each vertebra of a rig is given in the direct mode: spread from 0 to 100 with
// the ends exactly at 0 and 100.
float VertebraPercentage(int vertebra, int vertebraCount);

// Runs ApplyZelvarSpline once and ApplyZelvarVertebra per vertebra, then gives each vertebra
// operator its Percentage and ID.
WiredSpine WireSpine(host::Host& host, const SpineScene& spine);

// The spline operator's expected samples, computed by the spine library from the scene's own
// values (not through the plug-in).
spine::SplineSamples ExpectedSplineSamples(const SpineScene& spine, double InitLength,
                                           spine::Release release);

// The vertebra's expected global transform from the scene's own values and `table`.
XSI::MATH::CTransformation ExpectedVertebraTransform(const SpineScene& spine,
                                                     const host::Operator& vertebraOperator,
                                                     const spine::SplineSampleTable& table,
                                                     spine::Release release);

// The bits of a double as 16 hex digits, and bytes as hex.
std::string HexOf(double value);
std::string HexOf(const std::vector<unsigned char>& bytes);
// Scaling (x, y, z), rotation (x, y, z, w), translation (x, y, z), each double as hex.
std::string HexOf(const XSI::MATH::CTransformation& transform);

}  // namespace rig
