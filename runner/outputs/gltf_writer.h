#pragma once
// The rig as a glTF 2.0 asset that other 3D tools open and play: a node per vertebra, base and
// target, named as in the scene, their global transforms animated frame by frame, an axes mesh on
// each of them, and the curve as a line strip that moves with morph targets.
//
// Axes and units. glTF is right-handed, Y up, in metres. The scene is right-handed too; its
// numbers are written unchanged into the nodes, which hang under one root node ("scene") that
// carries the mapping onto glTF: a scene whose up axis is Z is turned by -90 degrees about X
// (scene +Z becomes glTF +Y, scene +Y becomes glTF -Z), and the root scales scene units to
// metres. With the defaults (Y up, one metre per unit) the root is the identity. Each node's
// extras name its role: "vertebra", "base or target" or "curve".
//
// Skins. With GltfOptions::skin, each chain's vertebrae are the joints of one skin, in chain
// order, all children of one skeleton node per chain (role "skeleton") under the root: flat,
// since a vertebra's scaling is uneven when it stretches and a parent's uneven scaling would
// shear a turned child. Each skin's inverse bind matrices are the inverses of its joints' world
// matrices (the root's mapping included) at the rest frame. A skinned mesh of a chain's skin
// (role "skinned mesh") is a node of the scene beside the root, its vertices in glTF's space at
// the rest frame.
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "runner/checks/warning_runs.h"
#include "runner/outputs/bind_mesh.h"
#include "runner/outputs/curve_shapes.h"
#include "runner/rig_report.h"
#include "runner/rig_sink.h"

namespace runner {

enum class SceneUp { kY, kZ };

// The frame rates an animation may have (a round choice): within them every run of up to millions
// of frames has finite, increasing single-precision times, beyond them some runs do not.
inline constexpr double kMinFps = 1e-30;
inline constexpr double kMaxFps = 1e30;
// Empty when `fps` lies within kMinFps and kMaxFps, else what the rate must be and what it was.
std::string CheckFps(double fps);
// Empty when `metresPerUnit` is positive and finite, else what it must be and what it was.
std::string CheckMetresPerUnit(double metresPerUnit);

// The mesh each chain's skin drives.
enum class GltfMesh {
  kNone,
  kTube,  // a tube along each chain (see MakeTube)
  kObj,   // the meshes of GltfOptions::objMeshes, each bound to the chain nearest to it
};

struct GltfOptions {
  double fps = 24.0;  // an evaluated frame F is at the time F / fps seconds
  SceneUp up = SceneUp::kY;
  double metresPerUnit = 1.0;
  bool skin = false;                 // a skin per chain
  std::optional<int> restFrame;      // the frame the skins are bound at; the run's first when empty
  GltfMesh mesh = GltfMesh::kNone;   // with `skin` only
  std::optional<double> tubeRadius;  // scene units; empty: DefaultTubeRadius of each chain
  int tubeSides = 12;  // a round choice: smooth enough seen whole, light in a long chain
  // The rigger's meshes (ReadObjMeshes), in scene space at the rest frame, for GltfMesh::kObj.
  std::shared_ptr<const std::vector<BindMesh>> objMeshes;
  bool gizmos = true;  // the axes meshes of the vertebrae, the base and the target
  bool curve = true;   // the curve's line strip
};

// The tube's sides allowed (a round choice): a triangle at the least, and enough for any close-up.
inline constexpr int kMinTubeSides = 3;
inline constexpr int kMaxTubeSides = 256;

// A warning of the run with the frame it was found in (none for warnings of the setup).
struct FrameWarning {
  std::optional<int> frame;
  std::string message;
};

// Keeps a run's samples as the asset stores them: each frame's translation, rotation and scaling
// of every node as single-precision floats, and the curve's shape at up to kMaxCurveShapes
// frames (all of them in a shorter run; else those where it moves most, see CurveShapes). Nothing
// else of a frame is kept, so a run of V vertebrae over F frames holds about 40 * (V + 2) * F
// bytes. Feed it a run as a sink (or Replay a kept report into it), then write it.
class GltfWriter : public RigSink {
 public:
  // The curve's shape is kept at every frame up to this many frames, else at this many frames;
  // in between, viewers blend the shapes linearly.
  static constexpr std::size_t kMaxCurveShapes = 128;

  explicit GltfWriter(const GltfOptions& options);
  void Begin(const RigHeader& header) override;
  void Frame(const FrameReport& frame) override;
  void End(const RigEnding& ending) override;

  // The asset as binary glTF (.glb). False when the stream fails or the asset is too large for
  // the format (4 GiB).
  bool WriteGlb(std::ostream& out) const;
  // The asset as a .gltf JSON document, its buffer embedded as a base64 data URI.
  bool WriteGltfJson(std::ostream& out) const;

  const RigHeader& Header() const { return header_; }
  // The run's warnings, each with its frame; setup warnings first.
  const std::vector<FrameWarning>& Warnings() const { return warnings_; }
  std::size_t FrameCount() const { return framesSeen_; }

 private:
  struct Node {
    std::string name;
    bool isVertebra = true;
    std::string chain;  // the blob its operator reads, for a vertebra
  };
  struct Document;
  Document Build() const;
  // The skins of the chains, their skeleton nodes and their meshes, into `document`.
  void AddSkins(Document& document, const std::vector<int>& nodeIndex) const;
  // The index of the rest frame among the frames seen (the first when it was not seen).
  std::size_t RestIndex() const;
  void Record(std::size_t node, const Vector3& position, const Quaternion& rotation,
              const Vector3& scaling);

  GltfOptions options_;
  RigHeader header_;
  std::size_t framesSeen_ = 0;
  std::vector<Node> nodes_;  // vertebrae of the first frame, then its base and target
  // Frame after frame, node after node: translation (x, y, z), rotation (x, y, z, w), scaling.
  std::vector<float> samples_;
  std::vector<int> frameNumbers_;
  std::string curveName_;
  std::size_t curvePointCount_ = 0;
  CurveShapes curveShapes_{kMaxCurveShapes};  // placed by frame index
  double axisLength_ = 1.0;                   // of the vertebra axes mesh, in scene units
  std::vector<FrameWarning> warnings_;
  WarningRuns warningRuns_;
  std::vector<double> restPercentages_;  // of the vertebra nodes at the rest frame, for the order
};

// Whether `path` ends in .glb or .gltf (in any case); `binary` tells which.
bool IsGltfFileName(const std::string& path, bool* binary = nullptr);

// Writes `writer`'s asset to `out` in the form that `path`'s name asks for (IsGltfFileName holds):
// binary glTF for a name ending in .glb, JSON glTF with the buffer embedded for .gltf. False when
// the stream failed or a binary asset would pass 4 GiB.
bool WriteGltfAs(const GltfWriter& writer, const std::string& path, std::ostream& out);

// Writes `writer`'s asset to `path` as WriteGltfAs does, through an OutputFile: an earlier file
// stays as it was unless the whole asset was written. False, with `error` set, when the name has
// another extension or the file cannot be written.
bool WriteGltfFile(const GltfWriter& writer, const std::string& path, std::string& error);

}  // namespace runner
