#pragma once
// What one run of a rig produced, frame by frame: plain records that the table, JSON and SVG
// writers and the spine checks read. Positions are world space in scene units; vectors are
// x, y, z and quaternions x, y, z, w (the scalar last).
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace runner {

using Vector3 = std::array<double, 3>;
using Quaternion = std::array<double, 4>;

// Makes `kept` equal to `text`, copying only when they differ: a report kept from frame to frame
// mostly holds the same names again. Gives whether it changed.
inline bool AssignIfChanged(std::string& kept, const std::string& text) {
  if (kept == text) {
    return false;
  }
  kept = text;
  return true;
}

// One vertebra's global transform as its operator wrote it.
struct VertebraPose {
  std::string name;
  // Where it sits along the curve, 0 (start) to 100 (end): the curve percentage of the curve
  // point nearest to its position; NaN when the operator wrote nothing in the frame or reads no
  // curve.
  double percentage = 0.0;
  Vector3 position{};
  Quaternion rotation{0.0, 0.0, 0.0, 1.0};
  Vector3 rotationDegrees{};  // X, Y, Z Euler angles (X applied first)
  Vector3 scaling{1.0, 1.0, 1.0};
  bool written = false;  // whether the operator wrote the transform in this frame
  // The blob its operator reads (full name): the vertebrae reading one blob form one chain.
  std::string chain;
  // The curve's direction at its place, a unit vector in world space (zero without a place).
  Vector3 curveDirection{};
  // Whether its operator reads a curve to be placed along (an operator of another plug-in may
  // not): without one it has no place, and its NaN percentage is no fault.
  bool onCurve = false;
};

// What drives one chain in a frame: the rotations of the base and the target that the spline
// operator writing the chain's blob reads.
struct ChainDrivers {
  std::string chain;  // the blob's full name
  Quaternion base{0.0, 0.0, 0.0, 1.0};
  Quaternion target{0.0, 0.0, 0.0, 1.0};
};

// A labelled frame of axes drawn in the picture (the base, the target).
struct MarkedFrame {
  std::string label;
  Vector3 position{};
  // The images of the X, Y and Z axes (rows of the rotation matrix), scaled by the scaling.
  std::array<Vector3, 3> axes{};
  Quaternion rotation{0.0, 0.0, 0.0, 1.0};
  Vector3 scaling{1.0, 1.0, 1.0};
};

struct LogLine {
  int severity = 16;
  std::string message;
};

// A finding of one frame that may hold over the frames after it. Over a run of frames it is told
// once, as `lead` + ", frames A to B: " + `runText`, where "{}" in runText stands for the worst
// amount ("up to 89.2"). Findings with the same lead and runText are the same finding.
struct HeldFinding {
  int frame = 0;
  double amount = 0.0;  // the worst of a run is the largest
  std::string lead;     // what it is about, such as "vertebra v0"
  std::string runText;
};

// A warning of the spine checks or of the scene building, naming what and where.
struct RigWarning {
  RigWarning() = default;
  RigWarning(std::string text)  // NOLINT: implicit, as the message alone
      : message(std::move(text)) {}
  RigWarning(std::string text, HeldFinding finding)
      : message(std::move(text)), held(std::move(finding)) {}

  // Whether it is a finding that may hold over the frames after it.
  bool IsHeld() const { return !held.lead.empty(); }

  std::string message;  // as found in one frame
  HeldFinding held;     // its lead is empty for other warnings
};

// One evaluated frame.
struct FrameReport {
  int frame = 1;
  std::vector<VertebraPose> vertebrae;  // in the order of their commands
  std::vector<MarkedFrame> marks;       // base and target
  std::vector<ChainDrivers> drivers;    // one per spline operator
  std::vector<Vector3> curvePoints;     // the spline curve sampled in world space, start to end
  std::string curveName;                // the curve object those points are of
  std::vector<LogLine> log;             // what the host logged while evaluating this frame
  std::vector<RigWarning> warnings;     // what the run found in this frame
};

// What is known of a run before its first frame: the scene, the plug-in, the setup log and the
// frames that will be evaluated.
struct RigHeader {
  std::string sceneName;   // the scene file, as given on the command line
  std::string pluginName;  // as the plug-in registered itself
  std::string pluginVersion;
  std::string pluginFile;         // the library's file name, without its folder
  std::vector<LogLine> setupLog;  // loading the plug-in and running the commands
  int firstFrame = 1;
  int lastFrame = 1;  // at least firstFrame

  std::size_t FrameCount() const {
    return static_cast<std::size_t>(static_cast<long long>(lastFrame) - firstFrame + 1);
  }
};

// What is known of a run after its last frame.
struct RigEnding {
  std::vector<LogLine> teardownLog;  // unloading
  std::vector<RigWarning> warnings;  // of the scene building, the commands and the checks
};

// A whole run kept in memory, for tests and for callers that want every frame at once.
struct RigReport : RigHeader, RigEnding {
  std::vector<FrameReport> frames;
};

}  // namespace runner
