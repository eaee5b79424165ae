#include "runner/outputs/gltf_writer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "runner/outputs/base64_stream.h"
#include "runner/outputs/chain_weights.h"
#include "runner/outputs/output_file.h"
#include "runner/outputs/tube_mesh.h"

namespace runner {
namespace {

using nlohmann::json;

constexpr int kFloat = 5126;
constexpr int kUnsignedShort = 5123;
constexpr int kUnsignedInt = 5125;
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;
constexpr int kModeLineStrip = 3;
constexpr int kModeTriangles = 4;
constexpr std::size_t kFloatsPerNode = 10;  // translation 3, rotation 4, scaling 3
constexpr std::uint64_t kMaxGlbBytes = 0xFFFFFFFFull;

// Whether every value is finite and within single precision's range (glTF stores floats).
bool Representable(const double* values, int count) {
  for (int i = 0; i < count; ++i) {
    if (!(std::fabs(values[i]) <= std::numeric_limits<float>::max())) {
      return false;
    }
  }
  return true;
}

std::size_t Padded(std::size_t bytes) {
  return (bytes + 3) / 4 * 4;
}

// A part of the binary buffer: its length and how to write it.
struct Segment {
  std::size_t bytes = 0;
  std::function<void(std::ostream&)> write;
};

// Lays out accessors, buffer views and the binary buffer of an asset.
class BufferLayout {
 public:
  json accessors = json::array();
  json bufferViews = json::array();

  // An accessor of `count` elements of `components` floats, written by `write`. Bounds are
  // given for vertex positions and animation times, where glTF asks for them.
  int AddFloats(std::size_t count, int components, std::function<void(std::ostream&)> write,
                int target = 0, const std::vector<float>* bounds = nullptr) {
    const int view = AddView(count * static_cast<std::size_t>(components) * sizeof(float), target,
                             std::move(write));
    json accessor = {{"bufferView", view},
                     {"componentType", kFloat},
                     {"count", count},
                     {"type", TypeName(components)}};
    if (bounds != nullptr) {
      AddBounds(accessor, *bounds, components);
    }
    accessors.push_back(accessor);
    return static_cast<int>(accessors.size()) - 1;
  }

  // An accessor over floats the layout keeps itself.
  int AddKeptFloats(std::vector<float> values, int components, int target, bool bounds) {
    const std::vector<float>& kept = kept_.emplace_back(std::move(values));
    return AddFloats(
        kept.size() / static_cast<std::size_t>(components), components,
        [&kept](std::ostream& out) { WriteFloats(out, kept.data(), kept.size()); }, target,
        bounds ? &kept : nullptr);
  }

  // An accessor of whole numbers the layout keeps itself, 16 or 32 bits, `components` each:
  // triangle indices, or vertices' joints.
  template <typename Word>
  int AddKeptWords(std::vector<Word> values, int components, int target) {
    static_assert(sizeof(Word) == 2 || sizeof(Word) == 4);
    std::deque<std::vector<Word>>& store = [this]() -> std::deque<std::vector<Word>>& {
      if constexpr (sizeof(Word) == 2) {
        return keptWords16_;
      } else {
        return keptWords32_;
      }
    }();
    const std::vector<Word>& kept = store.emplace_back(std::move(values));
    const int view = AddView(kept.size() * sizeof(Word), target, [&kept](std::ostream& out) {
      out.write(reinterpret_cast<const char*>(kept.data()),
                static_cast<std::streamsize>(kept.size() * sizeof(Word)));
    });
    accessors.push_back({{"bufferView", view},
                         {"componentType", sizeof(Word) == 2 ? kUnsignedShort : kUnsignedInt},
                         {"count", kept.size() / static_cast<std::size_t>(components)},
                         {"type", TypeName(components)}});
    return static_cast<int>(accessors.size()) - 1;
  }

  int AddIndices(const std::vector<std::uint16_t>& indices) {
    return AddKeptWords(indices, 1, kElementArrayBuffer);
  }

  static void WriteFloats(std::ostream& out, const float* values, std::size_t count) {
    out.write(reinterpret_cast<const char*>(values),
              static_cast<std::streamsize>(count * sizeof(float)));
  }

  std::uint64_t Bytes() const { return bytes_; }
  std::vector<Segment>& Segments() { return segments_; }

 private:
  static const char* TypeName(int components) {
    return components == 1   ? "SCALAR"
           : components == 3 ? "VEC3"
           : components == 4 ? "VEC4"
                             : "MAT4";
  }

  static void AddBounds(json& accessor, const std::vector<float>& values, int components) {
    std::vector<float> low(static_cast<std::size_t>(components),
                           std::numeric_limits<float>::infinity());
    std::vector<float> high(static_cast<std::size_t>(components),
                            -std::numeric_limits<float>::infinity());
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::size_t c = i % static_cast<std::size_t>(components);
      low[c] = std::min(low[c], values[i]);
      high[c] = std::max(high[c], values[i]);
    }
    accessor["min"] = low;
    accessor["max"] = high;
  }

  int AddView(std::size_t bytes, int target, std::function<void(std::ostream&)> write) {
    json view = {{"buffer", 0}, {"byteOffset", bytes_}, {"byteLength", bytes}};
    if (target != 0) {
      view["target"] = target;
    }
    bufferViews.push_back(view);
    segments_.push_back({bytes, std::move(write)});
    bytes_ += Padded(bytes);
    return static_cast<int>(bufferViews.size()) - 1;
  }

  std::uint64_t bytes_ = 0;
  std::vector<Segment> segments_;
  std::deque<std::vector<float>> kept_;  // a deque keeps the writers' references valid
  std::deque<std::vector<std::uint16_t>> keptWords16_;
  std::deque<std::vector<std::uint32_t>> keptWords32_;
};

// A box from `low` to `high`: 8 corners and 12 triangles, appended to a primitive's arrays.
void AddBox(const Vector3& low, const Vector3& high, std::vector<float>& positions,
            std::vector<std::uint16_t>& indices) {
  const auto first = static_cast<std::uint16_t>(positions.size() / 3);
  for (int corner = 0; corner < 8; ++corner) {
    positions.push_back(static_cast<float>((corner & 1) ? high[0] : low[0]));
    positions.push_back(static_cast<float>((corner & 2) ? high[1] : low[1]));
    positions.push_back(static_cast<float>((corner & 4) ? high[2] : low[2]));
  }
  // Two triangles per face, wound counter-clockwise seen from outside.
  static constexpr std::uint16_t kFaces[36] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6,
                                               0, 1, 5, 0, 5, 4, 2, 6, 7, 2, 7, 3,
                                               0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
  for (std::uint16_t index : kFaces) {
    indices.push_back(static_cast<std::uint16_t>(first + index));
  }
}

// Materials: 0 red, 1 green, 2 blue (the X, Y and Z axes), 3 dark grey, 4 curve grey. Unlit, so
// that the axes read in their own colours in every viewer; linear colour values.
json Materials() {
  const std::array<std::array<double, 3>, 5> colours = {{{0.80, 0.04, 0.04},
                                                         {0.03, 0.50, 0.03},
                                                         {0.03, 0.20, 0.65},
                                                         {0.05, 0.05, 0.05},
                                                         {0.10, 0.10, 0.10}}};
  const char* names[5] = {"X axis", "Y axis", "Z axis", "origin", "curve"};
  json materials = json::array();
  for (std::size_t i = 0; i < colours.size(); ++i) {
    materials.push_back({{"name", names[i]},
                         {"pbrMetallicRoughness",
                          {{"baseColorFactor", {colours[i][0], colours[i][1], colours[i][2], 1.0}},
                           {"metallicFactor", 0.0},
                           {"roughnessFactor", 1.0}}},
                         {"doubleSided", true},
                         {"extensions", {{"KHR_materials_unlit", json::object()}}}});
  }
  return materials;
}

// The material of the skinned meshes: lit, a light bone colour, seen from both sides (a tube is
// open at its ends).
json SkinMaterial() {
  return {{"name", "skin"},
          {"pbrMetallicRoughness",
           {{"baseColorFactor", {0.62, 0.58, 0.50, 1.0}},
            {"metallicFactor", 0.0},
            {"roughnessFactor", 0.8}}},
          {"doubleSided", true}};
}

// A 4 by 4 matrix as glTF stores one: column after column, the element of row r and column c
// at [4 * c + r]; it maps column vectors, M * p.
using Matrix4 = std::array<double, 16>;

Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 m{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) {
        sum += a[static_cast<std::size_t>(4 * k + r)] * b[static_cast<std::size_t>(4 * c + k)];
      }
      m[static_cast<std::size_t>(4 * c + r)] = sum;
    }
  }
  return m;
}

// The matrix of a translation, a rotation (x, y, z, w, of unit length) and a scaling, applied
// scaling first, as glTF composes a node's TRS.
Matrix4 TrsMatrix(const Vector3& t, const Quaternion& q, const Vector3& s) {
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  const double rotation[3][3] = {
      {1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
      {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
      {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  Matrix4 m{};
  for (std::size_t c = 0; c < 3; ++c) {
    for (std::size_t r = 0; r < 3; ++r) {
      m[4 * c + r] = rotation[r][c] * s[c];
    }
    m[12 + c] = t[c];
  }
  m[15] = 1.0;
  return m;
}

// The inverse of an affine matrix (its last row 0, 0, 0, 1), by the 3 by 3 part's adjugate.
Matrix4 AffineInverse(const Matrix4& m) {
  auto at = [&](int r, int c) { return m[static_cast<std::size_t>(4 * c + r)]; };
  double adjugate[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // The cofactor of (c, r): the transpose of the cofactors.
      const int r0 = (c + 1) % 3, r1 = (c + 2) % 3, c0 = (r + 1) % 3, c1 = (r + 2) % 3;
      adjugate[r][c] = at(r0, c0) * at(r1, c1) - at(r0, c1) * at(r1, c0);
    }
  }
  const double determinant =
      at(0, 0) * adjugate[0][0] + at(0, 1) * adjugate[1][0] + at(0, 2) * adjugate[2][0];
  Matrix4 inverse{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      inverse[static_cast<std::size_t>(4 * c + r)] = adjugate[r][c] / determinant;
    }
  }
  for (int r = 0; r < 3; ++r) {
    double sum = 0.0;
    for (int k = 0; k < 3; ++k) {
      sum += inverse[static_cast<std::size_t>(4 * k + r)] * at(k, 3);
    }
    inverse[static_cast<std::size_t>(12 + r)] = -sum;
  }
  inverse[15] = 1.0;
  return inverse;
}

Vector3 Transform(const Matrix4& m, const Vector3& p, double w) {
  Vector3 out{};
  for (std::size_t r = 0; r < 3; ++r) {
    out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r] * w;
  }
  return out;
}

// A mesh of a frame's axes: a bar of `length` along each of +X, +Y and +Z, and a small cube at
// the origin, each in its material. A node's scaling stretches the bars with it.
json AxesMesh(const std::string& name, double length, BufferLayout& layout) {
  const double half = 0.045 * length;
  json primitives = json::array();
  for (int part = 0; part < 4; ++part) {
    std::vector<float> positions;
    std::vector<std::uint16_t> indices;
    if (part < 3) {
      Vector3 low{-half, -half, -half};
      Vector3 high{half, half, half};
      high[static_cast<std::size_t>(part)] = length;
      AddBox(low, high, positions, indices);
    } else {
      AddBox({-2 * half, -2 * half, -2 * half}, {2 * half, 2 * half, 2 * half}, positions, indices);
    }
    const int position = layout.AddKeptFloats(std::move(positions), 3, kArrayBuffer, true);
    const int index = layout.AddIndices(indices);
    primitives.push_back({{"attributes", {{"POSITION", position}}},
                          {"indices", index},
                          {"material", part},
                          {"mode", kModeTriangles}});
  }
  return {{"name", name}, {"primitives", primitives}};
}

// The length of the vertebra axes, in scene units, as in the picture: about 0.7 of the median
// spacing of neighbouring vertebrae, at most an eighth of the curve's extent.
double AxisLength(const FrameReport& frame) {
  auto distance = [](const Vector3& a, const Vector3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
  };
  std::vector<double> spacings;
  for (std::size_t i = 1; i < frame.vertebrae.size(); ++i) {
    const double d = distance(frame.vertebrae[i].position, frame.vertebrae[i - 1].position);
    if (std::isfinite(d) && d > 0.0) {
      spacings.push_back(d);
    }
  }
  double extent = 0.0;
  for (const Vector3& p : frame.curvePoints) {
    const double d = distance(p, frame.curvePoints.front());
    if (std::isfinite(d)) {
      extent = std::max(extent, d);
    }
  }
  if (spacings.empty()) {
    return extent > 0.0 ? extent / 20.0 : 1.0;
  }
  std::nth_element(spacings.begin(), spacings.begin() + spacings.size() / 2, spacings.end());
  const double median = spacings[spacings.size() / 2];
  return extent > 0.0 ? std::min(0.7 * median, 0.125 * extent) : 0.7 * median;
}

}  // namespace

std::string CheckFps(double fps) {
  if (fps >= kMinFps && fps <= kMaxFps) {
    return {};
  }
  char text[160];
  std::snprintf(text, sizeof text,
                "takes frames per second from %g to %g, so that the animation's times increase, "
                "got %g",
                kMinFps, kMaxFps, fps);
  return text;
}

std::string CheckMetresPerUnit(double metresPerUnit) {
  if (metresPerUnit > 0.0 && std::isfinite(metresPerUnit)) {
    return {};
  }
  char text[96];
  std::snprintf(text, sizeof text, "takes a positive finite number, got %g", metresPerUnit);
  return text;
}

// What Build gives: the JSON document and the parts of its binary buffer, in order. The layout
// lives on the heap: its segments' writers refer to the data it keeps.
struct GltfWriter::Document {
  json gltf;
  std::unique_ptr<BufferLayout> layout;
};

GltfWriter::GltfWriter(const GltfOptions& options) : options_(options) {}

void GltfWriter::Begin(const RigHeader& header) {
  header_ = header;
  framesSeen_ = 0;
  nodes_.clear();
  samples_.clear();
  frameNumbers_.clear();
  curveShapes_ = CurveShapes(kMaxCurveShapes);
  curvePointCount_ = 0;
  warnings_.clear();
  warningRuns_ = WarningRuns();
  restPercentages_.clear();
}

void GltfWriter::Record(std::size_t node, const Vector3& position, const Quaternion& rotation,
                        const Vector3& scaling) {
  const std::size_t stride = nodes_.size() * kFloatsPerNode;
  float* out = samples_.data() + framesSeen_ * stride + node * kFloatsPerNode;
  const float* previous = framesSeen_ > 0 ? out - stride : nullptr;
  // A value that is not finite (or past single precision) holds the node's previous one (at the
  // first frame: the rest pose), so that the asset stays valid; the run's warnings name it.
  if (Representable(position.data(), 3)) {
    for (int i = 0; i < 3; ++i) {
      out[i] = static_cast<float>(position[static_cast<std::size_t>(i)]);
    }
  } else {
    for (int i = 0; i < 3; ++i) {
      out[i] = previous != nullptr ? previous[i] : 0.0f;
    }
  }
  double norm = 0.0;
  for (double c : rotation) {
    norm += c * c;
  }
  norm = std::sqrt(norm);
  if (Representable(rotation.data(), 4) && norm > 1e-12) {
    // Of q and -q, the one nearer the previous frame's, so that viewers blending between frames
    // turn the short way.
    double dot = 0.0;
    for (int i = 0; i < 4 && previous != nullptr; ++i) {
      dot += rotation[static_cast<std::size_t>(i)] * previous[3 + i];
    }
    const double sign = dot < 0.0 ? -1.0 : 1.0;
    for (int i = 0; i < 4; ++i) {
      out[3 + i] = static_cast<float>(sign * rotation[static_cast<std::size_t>(i)] / norm);
    }
  } else {
    for (int i = 0; i < 4; ++i) {
      out[3 + i] = previous != nullptr ? previous[3 + i] : (i == 3 ? 1.0f : 0.0f);
    }
  }
  if (Representable(scaling.data(), 3)) {
    for (int i = 0; i < 3; ++i) {
      out[7 + i] = static_cast<float>(scaling[static_cast<std::size_t>(i)]);
    }
  } else {
    for (int i = 0; i < 3; ++i) {
      out[7 + i] = previous != nullptr ? previous[7 + i] : 1.0f;
    }
  }
}

void GltfWriter::Frame(const FrameReport& frame) {
  if (framesSeen_ == 0) {
    // The nodes are the first frame's vertebrae, base and target.
    for (const VertebraPose& pose : frame.vertebrae) {
      nodes_.push_back({pose.name, true, pose.chain});
    }
    for (const MarkedFrame& mark : frame.marks) {
      nodes_.push_back({mark.label, false, {}});
    }
    restPercentages_.assign(nodes_.size(), std::numeric_limits<double>::quiet_NaN());
    samples_.reserve(header_.FrameCount() * nodes_.size() * kFloatsPerNode);
    curveName_ = frame.curveName;
    curvePointCount_ = frame.curvePoints.size();
    axisLength_ = AxisLength(frame);
  }
  samples_.resize(samples_.size() + nodes_.size() * kFloatsPerNode);
  std::unordered_map<std::string, std::size_t> byName;
  auto find = [&](std::size_t at, const std::string& name) -> std::size_t {
    if (at < nodes_.size() && nodes_[at].name == name) {
      return at;
    }
    if (byName.empty()) {
      for (std::size_t i = 0; i < nodes_.size(); ++i) {
        byName.emplace(nodes_[i].name, i);
      }
    }
    const auto found = byName.find(name);
    return found == byName.end() ? nodes_.size() : found->second;
  };
  std::vector<bool> recorded(nodes_.size(), false);
  // The vertebrae's places along the curve at the rest frame order the chains' joints; the first
  // frame's stand in until the rest frame comes (RestIndex falls back on the first frame too).
  const bool rest =
      options_.skin &&
      (framesSeen_ == 0 || frame.frame == options_.restFrame.value_or(header_.firstFrame));
  for (std::size_t i = 0; i < frame.vertebrae.size(); ++i) {
    const VertebraPose& pose = frame.vertebrae[i];
    const std::size_t node = find(i, pose.name);
    if (node < nodes_.size() && !recorded[node]) {
      Record(node, pose.position, pose.rotation, pose.scaling);
      recorded[node] = true;
      if (rest) {
        restPercentages_[node] = pose.percentage;
      }
    }
  }
  const std::size_t firstMark = static_cast<std::size_t>(std::count_if(
      nodes_.begin(), nodes_.end(), [](const Node& node) { return node.isVertebra; }));
  for (std::size_t i = 0; i < frame.marks.size(); ++i) {
    const MarkedFrame& mark = frame.marks[i];
    const std::size_t node = find(firstMark + i, mark.label);
    if (node < nodes_.size() && !recorded[node]) {
      Record(node, mark.position, mark.rotation, mark.scaling);
      recorded[node] = true;
    }
  }
  // A node the frame does not report (its operator is gone) holds its previous pose.
  for (std::size_t node = 0; node < nodes_.size(); ++node) {
    if (!recorded[node]) {
      const double nan = std::numeric_limits<double>::quiet_NaN();
      Record(node, {nan, nan, nan}, {nan, nan, nan, nan}, {nan, nan, nan});
    }
  }
  if (curvePointCount_ >= 2) {
    const bool usable = frame.curvePoints.size() == curvePointCount_ &&
                        std::all_of(frame.curvePoints.begin(), frame.curvePoints.end(),
                                    [](const Vector3& p) { return Representable(p.data(), 3); });
    std::vector<float> shape;
    if (usable) {
      shape.reserve(3 * curvePointCount_);
      for (const Vector3& p : frame.curvePoints) {
        shape.insert(shape.end(), p.begin(), p.end());
      }
    } else if (curveShapes_.Size() > 0) {
      // A curve that cannot be drawn in this frame keeps its previous shape.
      shape = curveShapes_.Shape(curveShapes_.Size() - 1);
    } else {
      shape.assign(3 * curvePointCount_, 0.0f);
    }
    curveShapes_.Add(static_cast<double>(framesSeen_), std::move(shape));
  }
  frameNumbers_.push_back(frame.frame);
  // A finding that holds over frames is listed once, at the first of them, as the ending is.
  for (const RigWarning& warning : frame.warnings) {
    std::string message;
    if (const std::optional<std::size_t> into = warningRuns_.Continue(warning, message)) {
      warnings_[*into].message = std::move(message);
    } else {
      warningRuns_.Opened(warning, warnings_.size());
      warnings_.push_back({frame.frame, warning.message});
    }
  }
  ++framesSeen_;
}

void GltfWriter::End(const RigEnding& ending) {
  // The ending lists every warning, the setup's first; those of no frame are the setup's.
  const std::size_t ofFrames = warnings_.size();
  if (ending.warnings.size() > ofFrames) {
    std::vector<FrameWarning> all;
    const std::size_t setup = ending.warnings.size() - ofFrames;
    for (std::size_t i = 0; i < setup; ++i) {
      all.push_back({std::nullopt, ending.warnings[i].message});
    }
    all.insert(all.end(), warnings_.begin(), warnings_.end());
    warnings_ = std::move(all);
  }
}

GltfWriter::Document GltfWriter::Build() const {
  Document document;
  json& gltf = document.gltf;
  gltf["asset"] = {{"version", "2.0"}, {"generator", "zelvar-rig " ZELVAR_VERSION}};
  // The axes and the curve are drawn unlit; without them the asset has no unlit material.
  const bool unlit = options_.gizmos || options_.curve;
  if (unlit) {
    gltf["extensionsUsed"] = {"KHR_materials_unlit"};
  }
  document.layout = std::make_unique<BufferLayout>();
  BufferLayout& layout = *document.layout;

  std::string rootName = header_.sceneName;
  const std::size_t slash = rootName.find_last_of('/');
  rootName = slash == std::string::npos ? rootName : rootName.substr(slash + 1);
  rootName = rootName.substr(
      0, rootName.rfind(".json") == std::string::npos ? rootName.size() : rootName.rfind(".json"));
  json root = {{"name", rootName.empty() ? "scene" : rootName}, {"children", json::array()}};
  if (options_.up == SceneUp::kZ) {
    root["rotation"] = {-std::sqrt(0.5), 0.0, 0.0, std::sqrt(0.5)};
  }
  if (options_.metresPerUnit != 1.0) {
    root["scale"] = {options_.metresPerUnit, options_.metresPerUnit, options_.metresPerUnit};
  }
  root["extras"] = {
      {"firstFrame", frameNumbers_.empty() ? header_.firstFrame : frameNumbers_.front()},
      {"lastFrame", frameNumbers_.empty() ? header_.lastFrame : frameNumbers_.back()},
      {"fps", options_.fps},
      {"sceneUp", options_.up == SceneUp::kZ ? "Z" : "Y"},
      {"metresPerUnit", options_.metresPerUnit}};
  gltf["nodes"] = json::array({root});
  gltf["scenes"] = json::array({{{"name", root["name"]}, {"nodes", {0}}}});
  gltf["scene"] = 0;
  gltf["materials"] = unlit ? Materials() : json::array();
  gltf["meshes"] = json::array();

  const std::size_t frames = framesSeen_;
  // Time of a frame: frame / fps. A range that starts before frame 0 (glTF times cannot be
  // negative), or whose times single precision cannot tell apart, starts at time 0 instead.
  auto timesFrom = [&](double origin) {
    std::vector<float> times;
    for (int frame : frameNumbers_) {
      times.push_back(static_cast<float>((frame - origin) / options_.fps));
    }
    return times;
  };
  std::vector<float> times = timesFrom(0.0);
  const bool increasing =
      std::adjacent_find(times.begin(), times.end(), std::greater_equal<float>()) == times.end();
  const double origin =
      (frames > 0 && (frameNumbers_.front() < 0 || !increasing)) ? frameNumbers_.front() : 0.0;
  if (origin != 0.0) {
    times = timesFrom(origin);
  }
  gltf["nodes"][0]["extras"]["timeOfFrame0"] = origin == 0.0 ? 0.0 : -origin / options_.fps;

  json channels = json::array();
  json samplers = json::array();
  const int timeAccessor = frames > 0 ? layout.AddKeptFloats(times, 1, 0, true) : -1;
  auto animate = [&](int node, const char* path, int output) {
    samplers.push_back({{"input", timeAccessor}, {"output", output}, {"interpolation", "LINEAR"}});
    channels.push_back(
        {{"sampler", samplers.size() - 1}, {"target", {{"node", node}, {"path", path}}}});
  };

  if (!nodes_.empty() && frames > 0 && options_.gizmos) {
    gltf["meshes"].push_back(AxesMesh("vertebra axes", axisLength_, layout));
    gltf["meshes"].push_back(AxesMesh("base and target axes", 1.7 * axisLength_, layout));
  }
  const std::size_t stride = nodes_.size() * kFloatsPerNode;
  std::vector<int> nodeIndex(nodes_.size(), -1);  // each of nodes_ in the asset's nodes
  for (std::size_t n = 0; n < nodes_.size() && frames > 0; ++n) {
    const float* first = samples_.data() + n * kFloatsPerNode;
    json node = {{"name", nodes_[n].name},
                 {"extras", {{"role", nodes_[n].isVertebra ? "vertebra" : "base or target"}}},
                 {"translation", {first[0], first[1], first[2]}},
                 {"rotation", {first[3], first[4], first[5], first[6]}},
                 {"scale", {first[7], first[8], first[9]}}};
    if (options_.gizmos) {
      node["mesh"] = nodes_[n].isVertebra ? 0 : 1;
    }
    gltf["nodes"].push_back(node);
    const int index = static_cast<int>(gltf["nodes"].size()) - 1;
    nodeIndex[n] = index;
    // A skin's joints hang under their chain's skeleton node instead (AddSkins).
    if (!(options_.skin && nodes_[n].isVertebra)) {
      gltf["nodes"][0]["children"].push_back(index);
    }
    const struct {
      const char* path;
      std::size_t offset;
      int components;
    } parts[3] = {{"translation", 0, 3}, {"rotation", 3, 4}, {"scale", 7, 3}};
    for (const auto& part : parts) {
      const float* column = samples_.data() + n * kFloatsPerNode + part.offset;
      const int components = part.components;
      // The samples are kept frame after frame; the buffer wants each channel's in one run.
      const int output = layout.AddFloats(frames, components, [=](std::ostream& out) {
        std::vector<float> run;
        run.reserve(std::min<std::size_t>(frames, 4096) * static_cast<std::size_t>(components));
        for (std::size_t f = 0; f < frames; ++f) {
          run.insert(run.end(), column + f * stride, column + f * stride + components);
          if (run.size() >= 4096 * static_cast<std::size_t>(components) || f + 1 == frames) {
            BufferLayout::WriteFloats(out, run.data(), run.size());
            run.clear();
          }
        }
      });
      animate(index, part.path, output);
    }
  }

  const std::size_t shapes = options_.curve ? curveShapes_.Size() : 0;
  if (shapes > 0) {
    const std::vector<float>& base = curveShapes_.Shape(0);
    json primitive = {
        {"attributes", {{"POSITION", layout.AddKeptFloats(base, 3, kArrayBuffer, true)}}},
        {"material", 4},
        {"mode", kModeLineStrip}};
    json mesh = {{"name", curveName_.empty() ? "curve" : curveName_}};
    bool moves = false;
    for (std::size_t k = 1; k < shapes && !moves; ++k) {
      moves = curveShapes_.Shape(k) != base;
    }
    if (moves) {
      // Shape k (k >= 1) is a morph target, the difference from the first shape; at the time of
      // its frame its weight is 1 and every other weight 0.
      json targets = json::array();
      for (std::size_t k = 1; k < shapes; ++k) {
        std::vector<float> delta(base.size());
        for (std::size_t i = 0; i < base.size(); ++i) {
          delta[i] = curveShapes_.Shape(k)[i] - base[i];
        }
        targets.push_back(
            {{"POSITION", layout.AddKeptFloats(std::move(delta), 3, kArrayBuffer, true)}});
      }
      primitive["targets"] = targets;
      mesh["weights"] = std::vector<double>(shapes - 1, 0.0);
    }
    mesh["primitives"] = json::array({primitive});
    gltf["meshes"].push_back(mesh);
    json node = {{"name", curveName_.empty() ? "curve" : curveName_},
                 {"mesh", gltf["meshes"].size() - 1},
                 {"extras", {{"role", "curve"}}}};
    gltf["nodes"].push_back(node);
    const int index = static_cast<int>(gltf["nodes"].size()) - 1;
    gltf["nodes"][0]["children"].push_back(index);
    if (moves) {
      std::vector<float> shapeTimes;
      std::vector<float> weights(shapes * (shapes - 1), 0.0f);
      for (std::size_t k = 0; k < shapes; ++k) {
        shapeTimes.push_back(times[static_cast<std::size_t>(curveShapes_.At(k))]);
        if (k > 0) {
          weights[k * (shapes - 1) + (k - 1)] = 1.0f;
        }
      }
      const int input = layout.AddKeptFloats(std::move(shapeTimes), 1, 0, true);
      const int output = layout.AddKeptFloats(std::move(weights), 1, 0, false);
      samplers.push_back({{"input", input}, {"output", output}, {"interpolation", "LINEAR"}});
      channels.push_back(
          {{"sampler", samplers.size() - 1}, {"target", {{"node", index}, {"path", "weights"}}}});
    }
  }
  if (options_.skin && frames > 0) {
    AddSkins(document, nodeIndex);
  }
  if (gltf["nodes"][0]["children"].empty()) {
    gltf["nodes"][0].erase("children");
  }
  if (gltf["meshes"].empty()) {
    gltf.erase("meshes");
    gltf.erase("materials");
    gltf.erase("extensionsUsed");
  }
  if (!channels.empty()) {
    gltf["animations"] =
        json::array({{{"name", "rig"}, {"channels", channels}, {"samplers", samplers}}});
  }
  if (layout.Bytes() > 0) {
    gltf["accessors"] = std::move(layout.accessors);
    gltf["bufferViews"] = std::move(layout.bufferViews);
    gltf["buffers"] = json::array({{{"byteLength", layout.Bytes()}}});
  }
  return document;
}

std::size_t GltfWriter::RestIndex() const {
  if (options_.restFrame) {
    const auto at = std::find(frameNumbers_.begin(), frameNumbers_.end(), *options_.restFrame);
    if (at != frameNumbers_.end()) {
      return static_cast<std::size_t>(at - frameNumbers_.begin());
    }
  }
  return 0;
}

void GltfWriter::AddSkins(Document& document, const std::vector<int>& nodeIndex) const {
  json& gltf = document.gltf;
  BufferLayout& layout = *document.layout;
  gltf["nodes"][0]["extras"]["restFrame"] = frameNumbers_[RestIndex()];
  // The chains in the order their first vertebrae come; in each, the vertebrae ordered by their
  // place along the curve at the rest frame where every one has a place, else as the commands
  // made them.
  std::vector<std::string> chainNames;
  std::vector<std::vector<std::size_t>> chains;
  for (std::size_t n = 0; n < nodes_.size(); ++n) {
    if (!nodes_[n].isVertebra) {
      continue;
    }
    const auto at = std::find(chainNames.begin(), chainNames.end(), nodes_[n].chain);
    if (at == chainNames.end()) {
      chainNames.push_back(nodes_[n].chain);
      chains.push_back({n});
    } else {
      chains[static_cast<std::size_t>(at - chainNames.begin())].push_back(n);
    }
  }
  for (std::vector<std::size_t>& chain : chains) {
    if (std::all_of(chain.begin(), chain.end(),
                    [&](std::size_t n) { return std::isfinite(restPercentages_[n]); })) {
      std::stable_sort(chain.begin(), chain.end(), [&](std::size_t a, std::size_t b) {
        return restPercentages_[a] < restPercentages_[b];
      });
    }
  }

  // The root's mapping of scene space onto glTF's, which the joints' world matrices include.
  const double half = std::sqrt(0.5);
  const Quaternion rootRotation =
      options_.up == SceneUp::kZ ? Quaternion{-half, 0.0, 0.0, half} : Quaternion{0, 0, 0, 1};
  const double m = options_.metresPerUnit;
  const Matrix4 root = TrsMatrix({0.0, 0.0, 0.0}, rootRotation, {m, m, m});
  const Matrix4 rootTurn = TrsMatrix({0.0, 0.0, 0.0}, rootRotation, {1.0, 1.0, 1.0});

  const std::size_t stride = nodes_.size() * kFloatsPerNode;
  const float* rest = samples_.data() + RestIndex() * stride;
  std::vector<int> skinOf(chains.size(), -1);
  std::vector<std::vector<Vector3>> restJoints(chains.size());  // scene space
  gltf["skins"] = json::array();
  for (std::size_t c = 0; c < chains.size(); ++c) {
    // glTF's vertex joints are 16-bit: a longer chain has no skin.
    if (chains[c].size() > 65535) {
      continue;
    }
    json joints = json::array();
    std::vector<float> inverseBinds;
    for (std::size_t n : chains[c]) {
      joints.push_back(nodeIndex[n]);
      // The joint's world matrix from the very floats its animation holds at the rest frame.
      const float* trs = rest + n * kFloatsPerNode;
      Vector3 scaling{trs[7], trs[8], trs[9]};
      for (double& s : scaling) {
        s = s == 0.0 ? 1.0 : s;  // a flat vertebra is bound as if unscaled on that axis
      }
      const Matrix4 world = Multiply(
          root, TrsMatrix({trs[0], trs[1], trs[2]}, {trs[3], trs[4], trs[5], trs[6]}, scaling));
      const Matrix4 inverse = AffineInverse(world);
      for (std::size_t i = 0; i < 16; ++i) {
        inverseBinds.push_back(static_cast<float>(inverse[i]));
      }
      restJoints[c].push_back({trs[0], trs[1], trs[2]});
    }
    json skeleton = {{"name", "skeleton of " + chainNames[c]},
                     {"children", joints},
                     {"extras", {{"role", "skeleton"}, {"chain", chainNames[c]}}}};
    gltf["nodes"].push_back(skeleton);
    const int skeletonIndex = static_cast<int>(gltf["nodes"].size()) - 1;
    gltf["nodes"][0]["children"].push_back(skeletonIndex);
    gltf["skins"].push_back(
        {{"name", chainNames[c]},
         {"joints", joints},
         {"skeleton", skeletonIndex},
         {"inverseBindMatrices", layout.AddKeptFloats(std::move(inverseBinds), 16, 0, false)}});
    skinOf[c] = static_cast<int>(gltf["skins"].size()) - 1;
  }
  for (std::size_t c = 0; c < chains.size(); ++c) {
    if (skinOf[c] < 0) {
      for (std::size_t n : chains[c]) {
        gltf["nodes"][0]["children"].push_back(nodeIndex[n]);
      }
    }
  }
  if (gltf["skins"].empty()) {
    gltf.erase("skins");
    return;
  }

  int material = -1;
  auto addSkinnedMesh = [&](const BindMesh& mesh, const std::vector<Influences>& influences,
                            std::size_t chain, const std::string& name) {
    if (mesh.triangles.empty()) {
      return;
    }
    if (material < 0) {
      gltf["materials"].push_back(SkinMaterial());
      material = static_cast<int>(gltf["materials"].size()) - 1;
    }
    std::vector<float> positions, normals, weights;
    std::vector<std::uint16_t> joints;
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
      const Vector3 p = Transform(root, mesh.positions[v], 1.0);
      Vector3 n = Transform(rootTurn, mesh.normals[v], 0.0);
      const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      for (std::size_t i = 0; i < 3; ++i) {
        positions.push_back(static_cast<float>(p[i]));
        normals.push_back(static_cast<float>(n[i] / length));
      }
      for (std::size_t k = 0; k < 4; ++k) {
        joints.push_back(static_cast<std::uint16_t>(influences[v].joints[k]));
        weights.push_back(influences[v].weights[k]);
      }
    }
    json primitive = {
        {"attributes",
         {{"POSITION", layout.AddKeptFloats(std::move(positions), 3, kArrayBuffer, true)},
          {"NORMAL", layout.AddKeptFloats(std::move(normals), 3, kArrayBuffer, false)},
          {"JOINTS_0", layout.AddKeptWords(std::move(joints), 4, kArrayBuffer)},
          {"WEIGHTS_0", layout.AddKeptFloats(std::move(weights), 4, kArrayBuffer, false)}}},
        {"indices", layout.AddKeptWords(mesh.triangles, 1, kElementArrayBuffer)},
        {"material", material},
        {"mode", kModeTriangles}};
    gltf["meshes"].push_back({{"name", name}, {"primitives", json::array({primitive})}});
    gltf["nodes"].push_back({{"name", name},
                             {"mesh", gltf["meshes"].size() - 1},
                             {"skin", skinOf[chain]},
                             {"extras", {{"role", "skinned mesh"}, {"chain", chainNames[chain]}}}});
    // A skinned mesh is a root of the scene: its own parents' transforms would not move it.
    gltf["scenes"][0]["nodes"].push_back(gltf["nodes"].size() - 1);
  };

  if (options_.mesh == GltfMesh::kTube) {
    for (std::size_t c = 0; c < chains.size(); ++c) {
      if (skinOf[c] < 0) {
        continue;
      }
      TubeShape shape;
      shape.radius = options_.tubeRadius.value_or(DefaultTubeRadius(ChainLength(restJoints[c])));
      shape.sides = options_.tubeSides;
      std::vector<Influences> influences;
      const BindMesh tube = MakeTube(restJoints[c], shape, influences);
      addSkinnedMesh(tube, influences, c, "tube of " + chainNames[c]);
    }
  } else if (options_.mesh == GltfMesh::kObj && options_.objMeshes != nullptr) {
    for (const BindMesh& mesh : *options_.objMeshes) {
      // The mesh goes to the chain nearest to its vertices on average.
      std::size_t nearest = chains.size();
      double nearestDistance = std::numeric_limits<double>::infinity();
      for (std::size_t c = 0; c < chains.size(); ++c) {
        if (skinOf[c] < 0) {
          continue;
        }
        double sum = 0.0;
        for (const Vector3& p : mesh.positions) {
          sum += NearestOnChain(restJoints[c], p).distance;
        }
        if (sum < nearestDistance || nearest == chains.size()) {
          nearest = c;
          nearestDistance = sum;
        }
      }
      if (nearest == chains.size()) {
        continue;
      }
      std::vector<Influences> influences;
      for (const Vector3& p : mesh.positions) {
        influences.push_back(
            BlendAt(NearestOnChain(restJoints[nearest], p), restJoints[nearest].size()));
      }
      addSkinnedMesh(mesh, influences, nearest, mesh.name.empty() ? "mesh" : mesh.name);
    }
  }
}

namespace {

void WriteSegments(std::ostream& out, std::vector<Segment>& segments) {
  static const char kZeros[4] = {0, 0, 0, 0};
  for (Segment& segment : segments) {
    segment.write(out);
    out.write(kZeros, static_cast<std::streamsize>(Padded(segment.bytes) - segment.bytes));
  }
}

void WriteWord(std::ostream& out, std::uint32_t word) {
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
      static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 24)};
  out.write(reinterpret_cast<const char*>(bytes), 4);
}

}  // namespace

bool GltfWriter::WriteGlb(std::ostream& out) const {
  Document document = Build();
  std::string text = document.gltf.dump(-1, ' ', false, json::error_handler_t::replace);
  text.append(Padded(text.size()) - text.size(), ' ');
  const std::uint64_t binary = document.layout->Bytes();
  const std::uint64_t total = 12 + 8 + text.size() + (binary > 0 ? 8 + binary : 0);
  if (total > kMaxGlbBytes) {
    return false;
  }
  WriteWord(out, 0x46546C67u);  // "glTF"
  WriteWord(out, 2);
  WriteWord(out, static_cast<std::uint32_t>(total));
  WriteWord(out, static_cast<std::uint32_t>(text.size()));
  WriteWord(out, 0x4E4F534Au);  // "JSON"
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (binary > 0) {
    WriteWord(out, static_cast<std::uint32_t>(binary));
    WriteWord(out, 0x004E4942u);  // "BIN"
    WriteSegments(out, document.layout->Segments());
  }
  out.flush();
  return static_cast<bool>(out);
}

bool GltfWriter::WriteGltfJson(std::ostream& out) const {
  Document document = Build();
  const std::string placeholder = "zelvar-rig:buffer";
  const bool hasBuffer = document.gltf.contains("buffers");
  if (hasBuffer) {
    document.gltf["buffers"][0]["uri"] = placeholder;
  }
  const std::string text = document.gltf.dump(1, ' ', false, json::error_handler_t::replace);
  const std::size_t at = hasBuffer ? text.find("\"" + placeholder + "\"") : std::string::npos;
  if (at == std::string::npos) {
    out << text << "\n";
  } else {
    out << text.substr(0, at) << "\"data:application/octet-stream;base64,";
    Base64Buffer base64(out);
    std::ostream encoder(&base64);
    WriteSegments(encoder, document.layout->Segments());
    base64.Finish();
    out << "\"" << text.substr(at + placeholder.size() + 2) << "\n";
  }
  out.flush();
  return static_cast<bool>(out);
}

bool IsGltfFileName(const std::string& path, bool* binary) {
  auto endsWith = [&](const std::string& suffix) {
    if (path.size() < suffix.size()) {
      return false;
    }
    return std::equal(
        suffix.begin(), suffix.end(), path.end() - static_cast<std::ptrdiff_t>(suffix.size()),
        [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
  };
  const bool glb = endsWith(".glb");
  if (binary != nullptr) {
    *binary = glb;
  }
  return glb || endsWith(".gltf");
}

bool WriteGltfAs(const GltfWriter& writer, const std::string& path, std::ostream& out) {
  bool binary = false;
  IsGltfFileName(path, &binary);
  return binary ? writer.WriteGlb(out) : writer.WriteGltfJson(out);
}

bool WriteGltfFile(const GltfWriter& writer, const std::string& path, std::string& error) {
  if (!IsGltfFileName(path)) {
    error = "the glTF file's name must end in .glb (binary) or .gltf (JSON): " + path;
    return false;
  }
  const std::unique_ptr<OutputFile> file = OutputFile::Open(path, "glTF asset", error);
  if (file == nullptr) {
    return false;
  }
  if (!WriteGltfAs(writer, path, file->Stream())) {
    error = "cannot write the glTF asset to " + path +
            " (the stream failed, or the asset passes 4 GiB)";
    return false;
  }
  return FinishAndCommit({file.get()}, error);
}

}  // namespace runner
