// The glTF asset and the viewer page, read back: an example run through the built plug-in, and
// small made-up runs for what the examples never do (values that are not finite, quaternions
// that change sign, frames before 0, long runs, the axis mapping).
#include "runner/outputs/gltf_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <tuple>

#include "runner/outputs/html_writer.h"
#include "runner/run/rig_run.h"
#include "runner/scene/scene_reader.h"
#include "tests/runner/outputs/gltf_sampling.h"

namespace {

namespace fs = std::filesystem;
using gltf_sampling::Sample;

fs::path TemporaryFolder() {
  const fs::path folder =
      fs::temp_directory_path() / ("zelvar_gltf_test_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  return folder;
}

// The first plug-in library of this build ("Name=path,...").
std::string FirstPlugin() {
  const std::string list = ZELVAR_RIG_PLUGINS;
  const std::size_t equals = list.find('=');
  return list.substr(equals + 1, list.find(',') == std::string::npos ? std::string::npos
                                                                     : list.find(',') - equals - 1);
}

tinygltf::Model WriteAndRead(const runner::GltfWriter& writer, const std::string& name) {
  const fs::path path = TemporaryFolder() / name;
  std::string error;
  EXPECT_TRUE(runner::WriteGltfFile(writer, path.string(), error)) << error;
  tinygltf::Model model;
  EXPECT_TRUE(gltf_sampling::Load(path.string(), model, error)) << name << ": " << error;
  return model;
}

float TimeOf(int frame) {
  return static_cast<float>(frame / 24.0);
}

double MaxDifference(const std::vector<double>& a, const runner::Vector3& b) {
  double worst = a.size() == 3 ? 0.0 : std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < a.size() && i < 3; ++i) {
    worst = std::max(worst, std::fabs(a[i] - b[i]));
  }
  return worst;
}

// The curve node's points at `time`: its base positions plus its morph targets, weighted.
std::vector<double> CurveAt(const tinygltf::Model& model, int node, float time) {
  const tinygltf::Primitive& primitive =
      model.meshes[static_cast<std::size_t>(model.nodes[static_cast<std::size_t>(node)].mesh)]
          .primitives[0];
  const std::vector<float> base = gltf_sampling::Floats(model, primitive.attributes.at("POSITION"));
  std::vector<double> points(base.begin(), base.end());
  const std::vector<double> weights = Sample(model, node, "weights", time);
  for (std::size_t k = 0; k < weights.size(); ++k) {
    const std::vector<float> delta =
        gltf_sampling::Floats(model, primitive.targets[k].at("POSITION"));
    for (std::size_t i = 0; i < points.size(); ++i) {
      points[i] += weights[k] * delta[i];
    }
  }
  return points;
}

// The tail example through the built plug-in: every vertebra, the base and the target match the
// run at every frame, in both forms of the asset, and the curve takes each frame's shape.
TEST(GltfWriter, ExampleRunReadsBackFrameByFrame) {
  const runner::SceneReadResult read =
      runner::ReadSceneFile(ZELVAR_SOURCE_DIR "/examples/tail_by_index.json");
  ASSERT_TRUE(read.scene) << read.error;
  runner::RunOptions options;
  options.pluginPath = FirstPlugin();
  runner::ReportCollector collector;
  runner::GltfWriter writer{runner::GltfOptions{}};
  runner::SinkList sinks;
  sinks.Add(collector);
  sinks.Add(writer);
  ASSERT_EQ(runner::RunRig(*read.scene, "examples/tail_by_index.json", options, sinks).exitCode, 0);
  const runner::RigReport& report = collector.Report();
  ASSERT_EQ(report.frames.size(), 48u);

  for (const char* name : {"tail.glb", "tail.gltf"}) {
    const tinygltf::Model model = WriteAndRead(writer, name);
    ASSERT_EQ(model.scenes.size(), 1u);
    EXPECT_EQ(model.asset.generator, "zelvar-rig " ZELVAR_VERSION);
    EXPECT_EQ(model.nodes[0].name, "tail_by_index");
    EXPECT_TRUE(model.nodes[0].rotation.empty() && model.nodes[0].scale.empty());
    const int curve = gltf_sampling::FindNode(model, "tail");
    ASSERT_GE(curve, 0) << name;
    double worstPosition = 0.0, worstRotation = 0.0, worstScaling = 0.0, worstCurve = 0.0;
    for (const runner::FrameReport& frame : report.frames) {
      const float time = TimeOf(frame.frame);
      auto check = [&](const std::string& node, const runner::Vector3& position,
                       const runner::Quaternion& rotation, const runner::Vector3& scaling) {
        const int index = gltf_sampling::FindNode(model, node);
        ASSERT_GE(index, 0) << name << ": no node " << node;
        worstPosition = std::max(
            worstPosition, MaxDifference(Sample(model, index, "translation", time), position));
        worstRotation = std::max(
            worstRotation,
            gltf_sampling::QuaternionDistance(Sample(model, index, "rotation", time), rotation));
        worstScaling =
            std::max(worstScaling, MaxDifference(Sample(model, index, "scale", time), scaling));
      };
      for (const runner::VertebraPose& pose : frame.vertebrae) {
        check(pose.name, pose.position, pose.rotation, pose.scaling);
      }
      ASSERT_EQ(frame.marks.size(), 2u);
      for (const runner::MarkedFrame& mark : frame.marks) {
        check(mark.label, mark.position, mark.rotation, mark.scaling);
      }
      const std::vector<double> points = CurveAt(model, curve, time);
      ASSERT_EQ(points.size(), 3 * frame.curvePoints.size());
      for (std::size_t i = 0; i < points.size(); ++i) {
        worstCurve = std::max(worstCurve, std::fabs(points[i] - frame.curvePoints[i / 3][i % 3]));
      }
    }
    EXPECT_LE(worstPosition, 1e-6) << name;
    EXPECT_LE(worstRotation, 1e-6) << name;
    EXPECT_LE(worstScaling, 1e-6) << name;
    // A shape is the first shape plus a single-precision difference.
    EXPECT_LE(worstCurve, 1e-5) << name;
    // The tail swings: its curve moves.
    EXPECT_EQ(
        model.meshes[static_cast<std::size_t>(model.nodes[static_cast<std::size_t>(curve)].mesh)]
            .primitives[0]
            .targets.size(),
        47u);
  }
}

runner::FrameReport OneVertebra(int frame, runner::Vector3 position, runner::Quaternion rotation) {
  runner::FrameReport report;
  report.frame = frame;
  runner::VertebraPose pose;
  pose.name = "v";
  pose.position = position;
  pose.rotation = rotation;
  pose.scaling = {1.0, 0.5, 2.0};
  pose.written = true;
  report.vertebrae.push_back(pose);
  return report;
}

runner::RigHeader HeaderOf(int first, int last) {
  runner::RigHeader header;
  header.sceneName = "made/up.json";
  header.firstFrame = first;
  header.lastFrame = last;
  return header;
}

// A value that is not finite, or past single precision, holds the previous frame's (a curve point
// too: the whole shape), and of q and -q the one nearer the previous frame's rotation is stored,
// so that a viewer blends the short way.
TEST(GltfWriter, NonFiniteValuesHoldAndQuaternionsKeepTheirSign) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double h = std::sqrt(0.5);
  runner::GltfWriter writer{runner::GltfOptions{}};
  writer.Begin(HeaderOf(1, 4));
  auto withCurve = [](runner::FrameReport frame, double y) {
    frame.curveName = "spine";
    frame.curvePoints = {{0, y, 0}, {1, y, 0}, {2, y, 0}};
    return frame;
  };
  writer.Frame(withCurve(OneVertebra(1, {1, 2, 3}, {0, 0, h, h}), 1.0));
  writer.Frame(withCurve(OneVertebra(2, {nan, 0, 0}, {nan, 0, 0, 1}), nan));
  writer.Frame(withCurve(OneVertebra(3, {4, 5, 6}, {0, 0, -h, -h}), 3.0));
  writer.Frame(withCurve(OneVertebra(4, {1e300, 0, 0}, {0, 0, h, h}), 1e300));
  writer.End({});
  const tinygltf::Model model = WriteAndRead(writer, "held.glb");
  const int node = gltf_sampling::FindNode(model, "v");
  ASSERT_GE(node, 0);
  const std::vector<double> held = Sample(model, node, "translation", TimeOf(2));
  EXPECT_EQ(held, (std::vector<double>{1, 2, 3}));
  const std::vector<double> heldRotation = Sample(model, node, "rotation", TimeOf(2));
  EXPECT_NEAR(heldRotation[2], h, 1e-7);
  const std::vector<double> flipped = Sample(model, node, "rotation", TimeOf(3));
  EXPECT_NEAR(flipped[2], h, 1e-7);
  EXPECT_NEAR(flipped[3], h, 1e-7);
  EXPECT_EQ(Sample(model, node, "scale", TimeOf(3)), (std::vector<double>{1.0, 0.5, 2.0}));
  // Past single precision's range is held too: a float would be infinite.
  EXPECT_EQ(Sample(model, node, "translation", TimeOf(4)), (std::vector<double>{4, 5, 6}));
  const int curve = gltf_sampling::FindNode(model, "spine");
  ASSERT_GE(curve, 0);
  for (const auto& [frame, y] : {std::pair{1, 1.0}, {2, 1.0}, {3, 3.0}, {4, 3.0}}) {
    const std::vector<double> points = CurveAt(model, curve, TimeOf(frame));
    ASSERT_EQ(points.size(), 9u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(points[3 * static_cast<std::size_t>(i) + 1], y, 1e-6) << "frame " << frame;
    }
  }
}

// glTF times cannot be negative: a range that starts before frame 0 starts at time 0, and the
// root says when frame 0 would be.
TEST(GltfWriter, FramesBeforeZeroStartAtTimeZero) {
  runner::GltfWriter writer{runner::GltfOptions{}};
  writer.Begin(HeaderOf(-2, 0));
  for (int frame = -2; frame <= 0; ++frame) {
    writer.Frame(OneVertebra(frame, {double(frame), 0, 0}, {0, 0, 0, 1}));
  }
  writer.End({});
  const tinygltf::Model model = WriteAndRead(writer, "early.gltf");
  const int node = gltf_sampling::FindNode(model, "v");
  const tinygltf::Accessor& times =
      model.accessors[static_cast<std::size_t>(model.animations[0].samplers[0].input)];
  EXPECT_EQ(times.minValues, (std::vector<double>{0.0}));
  EXPECT_EQ(Sample(model, node, "translation", static_cast<float>(1 / 24.0))[0], -1.0);
  EXPECT_NEAR(model.nodes[0].extras.Get("timeOfFrame0").GetNumberAsDouble(), 2 / 24.0, 1e-12);
}

// The root maps the scene onto glTF's axes and metres: with Z up, scene +Z is glTF +Y and scene
// +Y is glTF -Z; the scene's own numbers stay in the nodes under it.
TEST(GltfWriter, RootMapsAZUpSceneInCentimetresOntoGltf) {
  runner::GltfOptions options;
  options.up = runner::SceneUp::kZ;
  options.metresPerUnit = 0.01;
  runner::GltfWriter writer(options);
  writer.Begin(HeaderOf(1, 1));
  writer.Frame(OneVertebra(1, {0, 2, 3}, {0, 0, 0, 1}));
  writer.End({});
  const tinygltf::Model model = WriteAndRead(writer, "zup.glb");
  const std::vector<double>& q = model.nodes[0].rotation;
  ASSERT_EQ(q.size(), 4u);
  // The root's rotation applied to the vertebra's position (0, 2, 3), then its scaling.
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  const double p[3] = {0, 2, 3};
  const double rotated[3] = {
      (1 - 2 * (y * y + z * z)) * p[0] + 2 * (x * y - w * z) * p[1] + 2 * (x * z + w * y) * p[2],
      2 * (x * y + w * z) * p[0] + (1 - 2 * (x * x + z * z)) * p[1] + 2 * (y * z - w * x) * p[2],
      2 * (x * z - w * y) * p[0] + 2 * (y * z + w * x) * p[1] + (1 - 2 * (x * x + y * y)) * p[2]};
  EXPECT_NEAR(rotated[0], 0.0, 1e-12);
  EXPECT_NEAR(rotated[1], 3.0, 1e-12);
  EXPECT_NEAR(rotated[2], -2.0, 1e-12);
  EXPECT_EQ(model.nodes[0].scale, (std::vector<double>{0.01, 0.01, 0.01}));
  EXPECT_EQ(Sample(model, gltf_sampling::FindNode(model, "v"), "translation", TimeOf(1)),
            (std::vector<double>{0, 2, 3}));
}

// Over a long run the curve keeps a bounded number of shapes, where it moves: a curve that swings
// over its first 40 frames and then stands still for 960 shows each of those frames exactly.
TEST(GltfWriter, LongRunKeepsABoundedNumberOfCurveShapes) {
  constexpr int kFrames = 1000;
  auto height = [](int frame) { return std::sin(0.3 * std::min(frame, 40)); };
  runner::GltfWriter writer{runner::GltfOptions{}};
  writer.Begin(HeaderOf(1, kFrames));
  for (int frame = 1; frame <= kFrames; ++frame) {
    runner::FrameReport report = OneVertebra(frame, {0, 0, 0}, {0, 0, 0, 1});
    report.curveName = "spine";
    for (int i = 0; i < 5; ++i) {
      report.curvePoints.push_back({double(i), height(frame) * i, 0.0});
    }
    writer.Frame(report);
  }
  writer.End({});
  const tinygltf::Model model = WriteAndRead(writer, "long.glb");
  const int curve = gltf_sampling::FindNode(model, "spine");
  ASSERT_GE(curve, 0);
  const tinygltf::Primitive& primitive =
      model.meshes[static_cast<std::size_t>(model.nodes[static_cast<std::size_t>(curve)].mesh)]
          .primitives[0];
  EXPECT_EQ(primitive.mode, 3);  // a line strip
  EXPECT_EQ(primitive.targets.size(), runner::GltfWriter::kMaxCurveShapes - 1);
  for (int frame = 1; frame <= kFrames; frame += frame < 45 ? 1 : 97) {
    const std::vector<double> points = CurveAt(model, curve, TimeOf(frame));
    ASSERT_EQ(points.size(), 15u);
    EXPECT_NEAR(points[13], 4 * height(frame), 1e-6) << "frame " << frame;
  }
}

// The page embeds the scene's text so that it cannot end its script element: a warning that
// holds markup stays text.
TEST(HtmlWriter, SceneTextCannotBreakOutOfThePageData) {
  runner::GltfWriter writer{runner::GltfOptions{}};
  writer.Begin(HeaderOf(1, 1));
  runner::FrameReport frame = OneVertebra(1, {0, 0, 0}, {0, 0, 0, 1});
  const std::string markup = "</script><script>alert(1)</script>";
  frame.warnings.push_back({"vertebra v" + markup + ", frame 1: odd"});
  writer.Frame(frame);
  runner::RigEnding ending;
  ending.warnings = frame.warnings;
  writer.End(ending);
  std::ostringstream page;
  ASSERT_TRUE(runner::WriteViewerPage(writer, page));
  const std::string text = page.str();
  const std::string open = "<script id=\"rig-info\" type=\"application/json\">";
  const std::size_t start = text.find(open);
  ASSERT_NE(start, std::string::npos);
  const std::size_t end = text.find("</script>", start);
  const std::string data = text.substr(start + open.size(), end - start - open.size());
  EXPECT_EQ(data.find('<'), std::string::npos) << data;
  EXPECT_NE(data.find("\\u003c/script>\\u003cscript>alert(1)"), std::string::npos) << data;
  EXPECT_NE(data.find("\"frame\":1"), std::string::npos) << data;
  EXPECT_NE(data.find("\"generator\":\"zelvar-rig " ZELVAR_VERSION "\""), std::string::npos)
      << data;
}

// A run of two chains for the skins: chain "a" of three vertebrae along X, made in the order a2,
// a0, a1 (their places along the curve 100, 0 and 50 %), turning about Z as the frames go, and
// chain "b" of one vertebra at (0, 5, 0).
runner::FrameReport TwoChains(int frame) {
  runner::FrameReport report;
  report.frame = frame;
  const double turn = 0.1 * frame;
  for (const auto& [name, chain, place, x] : {std::tuple{"a2", "a", 100.0, 2.0},
                                              {"a0", "a", 0.0, 0.0},
                                              {"a1", "a", 50.0, 1.0},
                                              {"b0", "b", 0.0, 0.0}}) {
    runner::VertebraPose pose;
    pose.name = name;
    pose.chain = chain;
    pose.percentage = place;
    pose.position = {x * std::cos(turn), x * std::sin(turn) + (pose.chain == "b" ? 5.0 : 0.0), 0};
    pose.rotation = {0, 0, std::sin(turn / 2), std::cos(turn / 2)};
    pose.scaling = {1.0 + 0.1 * frame, 1.0, 0.9};
    pose.written = true;
    report.vertebrae.push_back(pose);
  }
  report.curveName = "spine";
  report.curvePoints = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  return report;
}

// The world matrix of an animated node at `time` (its parents' are still), column after column.
std::array<double, 16> WorldAt(const tinygltf::Model& model, int node, float time) {
  auto local = [&](int n) {
    const tinygltf::Node& at = model.nodes[static_cast<std::size_t>(n)];
    std::vector<double> t = at.translation.empty() ? std::vector<double>{0, 0, 0} : at.translation;
    std::vector<double> q = at.rotation.empty() ? std::vector<double>{0, 0, 0, 1} : at.rotation;
    std::vector<double> s = at.scale.empty() ? std::vector<double>{1, 1, 1} : at.scale;
    if (n == node) {
      t = Sample(model, n, "translation", time);
      q = Sample(model, n, "rotation", time);
      s = Sample(model, n, "scale", time);
    }
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    std::array<double, 16> m{};
    for (std::size_t c = 0; c < 3; ++c) {
      for (std::size_t k = 0; k < 3; ++k) {
        m[4 * c + k] = r[k][c] * s[c];
      }
      m[12 + c] = t[c];
    }
    m[15] = 1;
    return m;
  };
  auto parentOf = [&](int n) {
    for (std::size_t p = 0; p < model.nodes.size(); ++p) {
      const std::vector<int>& children = model.nodes[p].children;
      if (std::find(children.begin(), children.end(), n) != children.end()) {
        return static_cast<int>(p);
      }
    }
    return -1;
  };
  std::array<double, 16> world = local(node);
  for (int n = parentOf(node); n >= 0; n = parentOf(n)) {
    const std::array<double, 16> parent = local(n);
    std::array<double, 16> product{};
    for (std::size_t c = 0; c < 4; ++c) {
      for (std::size_t k = 0; k < 4; ++k) {
        for (std::size_t m = 0; m < 4; ++m) {
          product[4 * c + k] += parent[4 * m + k] * world[4 * c + m];
        }
      }
    }
    world = product;
  }
  return world;
}

// Skins of two chains, bound at frame 2: each chain's vertebrae are its skin's joints in chain
// order, flat under its own skeleton node; each joint's inverse bind matrix undoes its world
// matrix at the rest frame; a tube is bound to the chain that has a length, a scene root of its
// own; without the axes no vertebra has a mesh.
TEST(GltfWriter, SkinsOfTwoChainsBoundAtTheRestFrame) {
  runner::GltfOptions options;
  options.skin = true;
  options.restFrame = 2;
  options.mesh = runner::GltfMesh::kTube;
  options.gizmos = false;
  options.up = runner::SceneUp::kZ;
  options.metresPerUnit = 0.01;
  runner::GltfWriter writer(options);
  writer.Begin(HeaderOf(1, 3));
  for (int frame = 1; frame <= 3; ++frame) {
    writer.Frame(TwoChains(frame));
  }
  writer.End({});
  const tinygltf::Model model = WriteAndRead(writer, "skins.glb");
  ASSERT_EQ(model.skins.size(), 2u);
  EXPECT_EQ(model.nodes[0].extras.Get("restFrame").GetNumberAsInt(), 2);
  const std::vector<std::vector<std::string>> chains = {{"a0", "a1", "a2"}, {"b0"}};
  for (std::size_t k = 0; k < 2; ++k) {
    const tinygltf::Skin& skin = model.skins[k];
    ASSERT_EQ(skin.joints.size(), chains[k].size());
    const tinygltf::Node& skeleton = model.nodes[static_cast<std::size_t>(skin.skeleton)];
    EXPECT_EQ(skeleton.children, skin.joints);
    const std::vector<int>& rootChildren = model.nodes[0].children;
    EXPECT_NE(std::find(rootChildren.begin(), rootChildren.end(), skin.skeleton),
              rootChildren.end());
    const std::vector<float> inverseBinds = gltf_sampling::Floats(model, skin.inverseBindMatrices);
    for (std::size_t j = 0; j < skin.joints.size(); ++j) {
      const tinygltf::Node& joint = model.nodes[static_cast<std::size_t>(skin.joints[j])];
      EXPECT_EQ(joint.name, chains[k][j]);
      EXPECT_EQ(joint.mesh, -1) << joint.name;
      EXPECT_EQ(std::find(rootChildren.begin(), rootChildren.end(), skin.joints[j]),
                rootChildren.end());
      const std::array<double, 16> world = WorldAt(model, skin.joints[j], TimeOf(2));
      for (std::size_t c = 0; c < 4; ++c) {
        for (std::size_t r = 0; r < 4; ++r) {
          double product = 0;
          for (std::size_t m = 0; m < 4; ++m) {
            product += world[4 * m + r] * inverseBinds[16 * j + 4 * c + m];
          }
          EXPECT_NEAR(product, r == c ? 1.0 : 0.0, 1e-6) << joint.name << " " << r << c;
        }
      }
    }
  }
  int skinned = 0;
  for (std::size_t n = 0; n < model.nodes.size(); ++n) {
    if (model.nodes[n].skin >= 0) {
      ++skinned;
      EXPECT_EQ(model.nodes[n].skin, 0);  // chain "b" has no length: no tube
      EXPECT_NE(std::find(model.scenes[0].nodes.begin(), model.scenes[0].nodes.end(), int(n)),
                model.scenes[0].nodes.end());
    }
  }
  EXPECT_EQ(skinned, 1);
  EXPECT_GE(gltf_sampling::FindNode(model, "spine"), 0);  // the curve stays
}

// A rigger's meshes go each to the chain nearest to it; without the axes and the curve the asset
// holds the skeletons and those meshes alone, with no unlit material.
TEST(GltfWriter, RiggersMeshesGoToTheirNearestChains) {
  auto meshes = std::make_shared<std::vector<runner::BindMesh>>(2);
  (*meshes)[0] = {"near b",
                  {{0, 5, 0.1}, {0.1, 5, 0.1}, {0, 5.1, 0.1}},
                  {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
                  {0, 1, 2}};
  (*meshes)[1] = {"near a",
                  {{1, 0, 0.1}, {1.5, 0, 0.1}, {1, 0.1, 0.1}},
                  {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
                  {0, 1, 2}};
  runner::GltfOptions options;
  options.skin = true;
  options.mesh = runner::GltfMesh::kObj;
  options.objMeshes = meshes;
  options.gizmos = false;
  options.curve = false;
  runner::GltfWriter writer(options);
  writer.Begin(HeaderOf(1, 2));
  writer.Frame(TwoChains(1));
  writer.Frame(TwoChains(2));
  writer.End({});
  const tinygltf::Model model = WriteAndRead(writer, "meshes.gltf");
  EXPECT_TRUE(model.extensionsUsed.empty());
  EXPECT_EQ(model.materials.size(), 1u);
  EXPECT_LT(gltf_sampling::FindNode(model, "spine"), 0);
  const int nearB = gltf_sampling::FindNode(model, "near b");
  const int nearA = gltf_sampling::FindNode(model, "near a");
  ASSERT_GE(nearB, 0);
  ASSERT_GE(nearA, 0);
  EXPECT_EQ(
      model.skins[static_cast<std::size_t>(model.nodes[static_cast<std::size_t>(nearB)].skin)].name,
      "b");
  EXPECT_EQ(
      model.skins[static_cast<std::size_t>(model.nodes[static_cast<std::size_t>(nearA)].skin)].name,
      "a");
  for (const tinygltf::Node& node : model.nodes) {
    EXPECT_TRUE(node.mesh < 0 || node.skin >= 0) << node.name << " has a mesh and no skin";
  }
}

// A name of another extension, and a folder that does not exist, are failures with a message.
TEST(GltfWriter, RefusesWhatItCannotWrite) {
  runner::GltfWriter writer{runner::GltfOptions{}};
  writer.Begin(HeaderOf(1, 1));
  writer.Frame(OneVertebra(1, {0, 0, 0}, {0, 0, 0, 1}));
  writer.End({});
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {(TemporaryFolder() / "rig.obj").string(), "must end in .glb (binary) or .gltf (JSON)"},
      {"/nonexistent/rig.glb", "cannot write the glTF asset to /nonexistent/rig.glb"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(runner::WriteGltfFile(writer, c.path, error)) << c.path;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
