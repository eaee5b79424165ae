#include "runner/scene/scene_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace runner {
namespace {

// A small complete rig; cases below break one thing in it at a time.
constexpr const char* kRig = R"({
  "frames": {"first": 1, "last": 3},
  "objects": [{"name": "rig"}, {"name": "base", "rotation": [0, 0, -90]}],
  "curves": [{"name": "spine", "points": [[0, 0, 0], [0, 1, 0], [0, 2, 0], [0, 3, 0]]}],
  "properties": [{"owner": "rig", "name": "SpineProperties",
                  "parameters": {"Scale": true, "VertebraCount": 4, "Y_Weight": 1.0,
                                 "ScaleY": {"fcurve": [[0, 1], [100, 2]]}}}],
  "blobs": [{"owner": "rig", "name": "SplineBlob"}],
  "commands": [{"command": "ApplyZelvarSpline", "arguments": ["rig.SplineBlob"],
                "parameters": {"InitLength": 3.0}}]
})";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "fixture text not found: " << from;
  if (at != std::string::npos) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(SceneReader, ReadsEveryKindOfRecordOfAValidRig) {
  const SceneReadResult read = ReadSceneText(kRig, "rig.json");
  ASSERT_TRUE(read.scene) << read.error;
  const SceneDescription& scene = *read.scene;
  EXPECT_EQ(scene.frames.first, 1);
  EXPECT_EQ(scene.frames.last, 3);
  ASSERT_EQ(scene.objects.size(), 2u);
  EXPECT_EQ(scene.objects[1].transform.rotationDegrees[2].constant, -90.0);
  EXPECT_EQ(scene.objects[1].transform.scaling[1].constant, 1.0);  // not given: 1
  ASSERT_EQ(scene.curves.size(), 1u);
  EXPECT_EQ(scene.curves[0].degree, 3);
  EXPECT_EQ(scene.curves[0].points[3][1].constant, 3.0);
  ASSERT_EQ(scene.propertySets.size(), 1u);
  // Plain JSON values keep their kind: true a bool, 4 an int, 1.0 a double.
  const auto& parameters = scene.propertySets[0].parameters;
  ASSERT_EQ(parameters.size(), 4u);
  auto find = [&](const std::string& name) {
    for (const NamedParameter& p : parameters) {
      if (p.name == name) {
        return p.value;
      }
    }
    ADD_FAILURE() << "no parameter " << name;
    return ParameterValue{};
  };
  EXPECT_EQ(find("Scale").type, ParameterType::kBool);
  EXPECT_EQ(find("VertebraCount").type, ParameterType::kInt);
  EXPECT_EQ(find("Y_Weight").type, ParameterType::kDouble);
  const ParameterValue scaleY = find("ScaleY");
  ASSERT_EQ(scaleY.type, ParameterType::kFunctionCurve);
  ASSERT_EQ(scaleY.functionCurve.keys.size(), 2u);
  EXPECT_EQ(scaleY.functionCurve.keys[1].frame, 100.0);
  EXPECT_EQ(scaleY.functionCurve.keys[1].value, 2.0);
  ASSERT_EQ(scene.commands.size(), 1u);
  EXPECT_EQ(scene.commands[0].arguments[0], "rig.SplineBlob");
  EXPECT_EQ(scene.commands[0].operatorParameters[0].name, "InitLength");
}

TEST(SceneReader, KeyedValuesKeepTheirKeysAndInterpolation) {
  const std::string text = Replace(
      Replace(
          kRig, R"("rotation": [0, 0, -90])",
          R"("translation": {"keys": [[1, [0, 0, 0]], [3, [2, 4, 6]]], "interpolation": "cubic"},
                 "rotation": [0, {"keys": [[1, 0], [2, 45]]}, 0])"),
      R"("Scale": true)", R"("Scale": {"keys": [[1, false], [2, true]]})");
  const SceneReadResult read = ReadSceneText(text, "rig.json");
  ASSERT_TRUE(read.scene) << read.error;
  const TransformDescription& transform = read.scene->objects[1].transform;
  ASSERT_EQ(transform.translation[2].keys.size(), 2u);
  EXPECT_EQ(transform.translation[2].keys[1].frame, 3.0);
  EXPECT_EQ(transform.translation[2].keys[1].value, 6.0);
  EXPECT_EQ(transform.translation[0].interpolation, KeyInterpolation::kCubic);
  EXPECT_FALSE(transform.rotationDegrees[0].IsAnimated());
  ASSERT_EQ(transform.rotationDegrees[1].keys.size(), 2u);
  EXPECT_EQ(transform.rotationDegrees[1].interpolation, KeyInterpolation::kLinear);
  const ParameterValue& scale = read.scene->propertySets[0].parameters[0].value;
  EXPECT_EQ(scale.type, ParameterType::kBool);
  EXPECT_EQ(scale.number.interpolation, KeyInterpolation::kConstant);  // booleans step
  EXPECT_EQ(scale.number.keys[1].value, 1.0);
}

// Each row breaks the rig in one way; the message must name the file, the place and the fault.
TEST(SceneReader, RejectsBrokenScenesNamingPlaceAndFault) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"unknown key",
       Replace(kRig, R"("name": "base", "rotation")", R"("name": "base", "rotaton")"),
       "rig.json: objects[1]: unknown key \"rotaton\" (known keys: name, translation, rotation, "
       "quaternion, scaling)"},
      {"unknown top-level key", Replace(kRig, R"("frames")", R"("frame")"),
       "rig.json: scene: unknown key \"frame\""},
      {"wrong type in a vector", Replace(kRig, "[0, 0, -90]", R"([0, "0", -90])"),
       "rig.json: objects[1].rotation[1]: expected a number or {\"keys\": [[frame, value], ...]}, "
       "got a string"},
      {"vector of the wrong length", Replace(kRig, "[0, 0, -90]", "[0, -90]"),
       "rig.json: objects[1].rotation: expected 3 components, got 2"},
      {"both rotation forms",
       Replace(kRig, "[0, 0, -90]", R"([0, 0, -90], "quaternion": [0, 0, 0, 1])"),
       "rig.json: objects[1]: give either \"rotation\" (Euler degrees) or \"quaternion\""},
      {"missing name", Replace(kRig, R"({"name": "rig"})", "{}"),
       "rig.json: objects[0]: missing key \"name\""},
      {"dotted name", Replace(kRig, R"({"name": "rig"})", R"({"name": "r.ig"})"),
       "rig.json: objects[0].name: a name must not be empty nor hold a dot"},
      {"duplicate object", Replace(kRig, R"({"name": "rig"})", R"({"name": "base"})"),
       "rig.json: objects[1]: an object named \"base\" already exists"},
      {"owner that does not exist",
       Replace(kRig, R"("owner": "rig", "name": "SplineBlob")",
               R"("owner": "rigg", "name": "SplineBlob")"),
       "rig.json: blobs[0]: the owner \"rigg\" is not an object or curve of the scene"},
      {"blob named like a property set",
       Replace(kRig, R"("name": "SplineBlob")", R"("name": "SpineProperties")"),
       "rig.json: blobs[0]: \"rig.SpineProperties\" already exists"},
      {"integer expected", Replace(kRig, R"("points")", R"("degree": 2.5, "points")"),
       "rig.json: curves[0].degree: expected an integer from 1 to 15, got a number"},
      {"too few points", Replace(kRig, R"("points")", R"("degree": 4, "points")"),
       "rig.json: curves[0].points: a curve of degree 4 needs at least 5 control points, got 4"},
      {"knot count", Replace(kRig, R"("points")", R"("knots": [0, 1], "points")"),
       "rig.json: curves[0].knots: expected control points + degree + 1 = 8 knots, got 2"},
      {"weights count", Replace(kRig, R"("points")", R"("weights": [1, 1], "points")"),
       "rig.json: curves[0].weights: expected one weight per control point (4), got 2"},
      {"keys out of order",
       Replace(kRig, R"("ScaleY": {"fcurve": [[0, 1], [100, 2]]})",
               R"("ScaleY": {"fcurve": [[50, 1], [10, 2]]})"),
       "rig.json: properties[0].parameters.ScaleY.fcurve[1]: keys must be in strictly increasing "
       "percentage order"},
      {"malformed key", Replace(kRig, "[[0, 1], [100, 2]]", "[[0, 1], [100]]"),
       "rig.json: properties[0].parameters.ScaleY.fcurve[1]: expected a key [percentage, value], "
       "got an array of 1"},
      {"keyed boolean that does not step",
       Replace(kRig, R"("Scale": true)",
               R"("Scale": {"keys": [[1, false]], "interpolation": "linear"})"),
       "rig.json: properties[0].parameters.Scale.interpolation: keyed booleans step from key to "
       "key: use \"constant\""},
      {"unknown interpolation",
       Replace(kRig, R"("Scale": true)",
               R"("Scale": {"keys": [[1, 2]], "interpolation": "smooth"})"),
       "rig.json: properties[0].parameters.Scale.interpolation: unknown interpolation \"smooth\" "
       "(known: constant, linear, cubic)"},
      {"unknown type",
       Replace(kRig, R"("Scale": true)", R"("Scale": {"type": "float", "value": 1})"),
       "rig.json: properties[0].parameters.Scale.type: unknown type \"float\" (known: bool, int, "
       "double, text)"},
      {"unknown placement",
       Replace(kRig, R"("commands")",
               R"("vertebrae": {"count": 2, "curve": "spine", "blob": "rig.SplineBlob",
                                "properties": "rig.SpineProperties", "placement": "arc"},
                  "commands")"),
       "rig.json: vertebrae.placement: unknown placement \"arc\" (known: id, percentage)"},
      {"function curve on an operator",
       Replace(kRig, R"("InitLength": 3.0)", R"("InitLength": {"fcurve": [[0, 1]]})"),
       "rig.json: commands[0].parameters.InitLength: an operator parameter takes a plain or keyed "
       "value, not a function curve"},
      {"argument that is not text",
       Replace(kRig, R"(["rig.SplineBlob"])", R"(["rig.SplineBlob", 3])"),
       "rig.json: commands[0].arguments[1]: expected a string, got an integer"},
      {"frames backwards", Replace(kRig, R"("first": 1, "last": 3)", R"("first": 3, "last": 1)"),
       "rig.json: frames: the last frame comes before the first"},
      {"too many frames", Replace(kRig, R"("last": 3)", R"("last": 20000)"),
       "rig.json: frames: at most 10000 frames"},
      {"number beyond the double range", Replace(kRig, "[0, 0, -90]", "[0, 0, 1e999]"),
       "rig.json: malformed JSON: number overflow parsing '1e999'"},
      {"blob bytes not hexadecimal",
       Replace(kRig, R"("name": "SplineBlob")", R"("name": "SplineBlob", "bytes": "0g")"),
       "rig.json: blobs[0].bytes: expected hexadecimal bytes, found \"g\""},
      {"duplicate key", Replace(kRig, R"("Scale": true)", R"("Scale": true, "Scale": false)"),
       "rig.json: the key \"Scale\" appears twice in one object"},
      {"top level not an object", "[1, 2]",
       "rig.json: scene: expected a JSON object at the top of the file, got an array"},
  };
  for (const Case& c : cases) {
    const SceneReadResult read = ReadSceneText(c.text, "rig.json");
    EXPECT_FALSE(read.scene) << c.name;
    EXPECT_NE(read.error.find(c.message), std::string::npos)
        << c.name << "\n  got:      " << read.error << "\n  expected: " << c.message;
  }
}

// Malformed JSON: the message gives the line and the column where the parser stopped.
TEST(SceneReader, MalformedJsonGivesLineAndColumn) {
  struct Case {
    const char* text;
    const char* position;
  };
  const Case cases[] = {
      // A value missing after the colon, on line 3.
      {"{\n  \"objects\": [\n    {\"name\": }\n  ]\n}", "rig.json:3:14: malformed JSON: "},
      // A trailing comma before the closing bracket, on line 2.
      {"{\n  \"objects\": [1, ]\n}", "rig.json:2:18: malformed JSON: "},
      // The file ends inside an object.
      {"{\"objects\": [", "rig.json:1:14: malformed JSON: "},
      {"", "rig.json:1:1: malformed JSON: "},
  };
  for (const Case& c : cases) {
    const SceneReadResult read = ReadSceneText(c.text, "rig.json");
    EXPECT_FALSE(read.scene);
    EXPECT_EQ(read.error.rfind(c.position, 0), 0u) << "got: " << read.error;
  }
}

TEST(SceneReader, AFileThatCannotBeOpenedIsNamed) {
  const SceneReadResult read = ReadSceneFile("/nonexistent/rig.json");
  EXPECT_FALSE(read.scene);
  EXPECT_EQ(read.error, "/nonexistent/rig.json: cannot open the scene file");
}

}  // namespace
}  // namespace runner
