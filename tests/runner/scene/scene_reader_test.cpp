#include "runner/scene/scene_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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
    const char* position;  // line:column of the offending key or value
    std::string message;   // the place and the start of what is wrong there
  };
  const Case cases[] = {
      {"unknown key",
       Replace(kRig, R"("name": "base", "rotation")", R"("name": "base", "rotaton")"), "3:49",
       "objects[1]: unknown key \"rotaton\"; did you mean \"rotation\"? (known keys: name, "
       "translation, rotation, quaternion, scaling)"},
      {"unknown top-level key", Replace(kRig, R"("frames")", R"("frame")"), "2:3",
       "scene: unknown key \"frame\"; did you mean \"frames\"?"},
      {"wrong type in a vector", Replace(kRig, "[0, 0, -90]", R"([0, "0", -90])"), "3:65",
       "objects[1].rotation[1]: expected a number or {\"keys\": [[frame, value], ...]}, "
       "got a string"},
      {"vector of the wrong length", Replace(kRig, "[0, 0, -90]", "[0, -90]"), "3:61",
       "objects[1].rotation: expected 3 components, got 2"},
      {"both rotation forms",
       Replace(kRig, "[0, 0, -90]", R"([0, 0, -90], "quaternion": [0, 0, 0, 1])"), "3:32",
       "objects[1]: give either \"rotation\" (Euler degrees) or \"quaternion\""},
      {"missing name", Replace(kRig, R"({"name": "rig"})", "{}"), "3:15",
       "objects[0]: missing key \"name\""},
      {"dotted name", Replace(kRig, R"({"name": "rig"})", R"({"name": "r.ig"})"), "3:24",
       "objects[0].name: a name must not be empty nor hold a dot"},
      {"duplicate object", Replace(kRig, R"({"name": "rig"})", R"({"name": "base"})"), "3:33",
       "objects[1]: an object named \"base\" already exists"},
      {"vertebra named like an object",
       Replace(Replace(kRig, R"({"name": "rig"})", R"({"name": "rig"}, {"name": "vertebra0"})"),
               R"("commands")",
               R"("vertebrae": {"count": 1, "curve": "spine", "blob": "rig.SplineBlob",
                                "properties": "rig.SpineProperties"}, "commands")"),
       "9:16", "vertebrae (vertebra 0): an object named \"vertebra0\" already exists"},
      {"owner that does not exist",
       Replace(kRig, R"("owner": "rig", "name": "SplineBlob")",
               R"("owner": "rigg", "name": "SplineBlob")"),
       "8:13", "blobs[0]: the owner \"rigg\" is not an object or curve of the scene"},
      {"blob named like a property set",
       Replace(kRig, R"("name": "SplineBlob")", R"("name": "SpineProperties")"), "8:13",
       "blobs[0]: \"rig.SpineProperties\" already exists"},
      {"integer expected", Replace(kRig, R"("points")", R"("degree": 2.5, "points")"), "4:42",
       "curves[0].degree: expected an integer from 1 to 15, got a number"},
      {"too few points", Replace(kRig, R"("points")", R"("degree": 4, "points")"), "4:55",
       "curves[0].points: a curve of degree 4 needs at least 5 control points, got 4"},
      {"knot count", Replace(kRig, R"("points")", R"("knots": [0, 1], "points")"), "4:41",
       "curves[0].knots: expected control points + degree + 1 = 8 knots, got 2"},
      {"weights count", Replace(kRig, R"("points")", R"("weights": [1, 1], "points")"), "4:43",
       "curves[0].weights: expected one weight per control point (4), got 2"},
      {"keys out of order",
       Replace(kRig, R"("ScaleY": {"fcurve": [[0, 1], [100, 2]]})",
               R"("ScaleY": {"fcurve": [[50, 1], [10, 2]]})"),
       "7:65",
       "properties[0].parameters.ScaleY.fcurve[1]: keys must be in strictly increasing "
       "percentage order"},
      {"malformed key", Replace(kRig, "[[0, 1], [100, 2]]", "[[0, 1], [100]]"), "7:64",
       "properties[0].parameters.ScaleY.fcurve[1]: expected a key [percentage, value], "
       "got an array of 1"},
      {"keyed boolean that does not step",
       Replace(kRig, R"("Scale": true)",
               R"("Scale": {"keys": [[1, false]], "interpolation": "linear"})"),
       "6:83",
       "properties[0].parameters.Scale.interpolation: keyed booleans step from key to "
       "key: give \"constant\" or no \"interpolation\""},
      {"unknown interpolation",
       Replace(kRig, R"("Scale": true)",
               R"("Scale": {"keys": [[1, 2]], "interpolation": "smooth"})"),
       "6:79",
       "properties[0].parameters.Scale.interpolation: unknown interpolation \"smooth\" "
       "(known: constant, linear, cubic)"},
      {"unknown type",
       Replace(kRig, R"("Scale": true)", R"("Scale": {"type": "float", "value": 1})"), "6:52",
       "properties[0].parameters.Scale.type: unknown type \"float\" (known: bool, int, "
       "double, text)"},
      {"unknown placement",
       Replace(kRig, R"("commands")",
               R"("vertebrae": {"count": 2, "curve": "spine", "blob": "rig.SplineBlob",
                                "properties": "rig.SpineProperties", "placement": "arc"},
                  "commands")"),
       "10:83", "vertebrae.placement: unknown placement \"arc\" (known: id, percentage)"},
      {"function curve on an operator",
       Replace(kRig, R"("InitLength": 3.0)", R"("InitLength": {"fcurve": [[0, 1]]})"), "10:46",
       "commands[0].parameters.InitLength: an operator parameter takes a plain or keyed "
       "value, not a function curve"},
      {"argument that is not text",
       Replace(kRig, R"(["rig.SplineBlob"])", R"(["rig.SplineBlob", 3])"), "9:81",
       "commands[0].arguments[1]: expected a string, got an integer"},
      {"frames backwards", Replace(kRig, R"("first": 1, "last": 3)", R"("first": 3, "last": 1)"),
       "2:13", "frames: the last frame comes before the first"},
      {"too many frames", Replace(kRig, R"("last": 3)", R"("last": 20000)"), "2:13",
       "frames: at most 10000 frames"},
      {"number beyond the double range", Replace(kRig, "[0, 0, -90]", "[0, 0, 1e999]"), "3:68",
       "malformed JSON: number overflow parsing '1e999'"},
      {"blob bytes not hexadecimal",
       Replace(kRig, R"("name": "SplineBlob")", R"("name": "SplineBlob", "bytes": "0g")"), "8:61",
       "blobs[0].bytes: expected hexadecimal bytes, found \"g\""},
      {"duplicate key", Replace(kRig, R"("Scale": true)", R"("Scale": true, "Scale": false)"),
       "6:49", "the key \"Scale\" appears twice in one object"},
      {"top level not an object", "[1, 2]", "1:1",
       "scene: expected a JSON object at the top of the file, got an array"},
  };
  for (const Case& c : cases) {
    const SceneReadResult read = ReadSceneText(c.text, "rig.json");
    EXPECT_FALSE(read.scene) << c.name;
    const std::string expected = "rig.json:" + std::string(c.position) + ": " + c.message;
    EXPECT_EQ(read.error.rfind(expected, 0), 0u)
        << c.name << "\n  got:      " << read.error << "\n  expected: " << expected;
  }
}

// A misspelt key (or choice) is pointed at where it is written and suggested from the keys (or
// choices) allowed there; one near none of them gets no suggestion.
TEST(SceneReader, UnknownKeysAreSuggestedFromTheKeysAllowedThere) {
  struct Case {
    const char* name;
    std::string text;
    const char* position;
    const char* suggested;  // empty: no suggestion
  };
  const Case cases[] = {
      {"frames", Replace(kRig, R"("last": 3)", R"("lsat": 3)"), "2:26", "last"},
      {"keyed number", Replace(kRig, "[0, 0, -90]", R"([0, {"kyes": [[1, 0]]}, 0])"), "3:66",
       "keys"},
      {"keyed vector",
       Replace(kRig, "[0, 0, -90]", R"({"keys": [[1, [0, 0, 0]]], "interpolaton": "cubic"})"),
       "3:88", "interpolation"},
      {"curve", Replace(kRig, R"("points")", R"("degre": 3, "points")"), "4:32", "degree"},
      {"parameter form", Replace(kRig, R"("fcurve": [[0, 1])", R"("fcurv": [[0, 1])"), "7:45",
       "fcurve"},
      {"typed parameter", Replace(kRig, R"("Scale": true)", R"("Scale": {"tpye": "int"})"), "6:44",
       "type"},
      {"blob", Replace(kRig, R"("name": "SplineBlob")", R"("name": "SplineBlob", "byte": "")"),
       "8:52", "bytes"},
      {"command", Replace(kRig, R"("arguments")", R"("argumnets")"), "9:49", "arguments"},
      {"a choice",
       Replace(kRig, R"("rotation": [0, 0, -90])",
               R"("rotation": {"keys": [[1, [0, 0, 0]]], "interpolation": "cubik"})"),
       "3:105", "cubic"},
      {"near nothing", Replace(kRig, R"({"name": "rig"})", R"({"name": "rig", "colour": 1})"),
       "3:31", ""},
  };
  for (const Case& c : cases) {
    const SceneReadResult read = ReadSceneText(c.text, "rig.json");
    ASSERT_FALSE(read.scene) << c.name;
    EXPECT_EQ(std::to_string(read.line) + ":" + std::to_string(read.column), c.position)
        << c.name << ": " << read.error;
    const std::string suggestion = std::string("; did you mean \"") + c.suggested + "\"?";
    EXPECT_EQ(read.error.find(suggestion) != std::string::npos, *c.suggested != 0)
        << c.name << ": " << read.error;
    EXPECT_NE(read.error.find("(known"), std::string::npos) << c.name;
  }
}

// "$schema" names the schema an editor checks the file with; the reader takes it and reads on.
TEST(SceneReader, TakesASchemaKeyAndNothingElseOfItsKind) {
  const std::string withSchema =
      Replace(kRig, R"("frames")", R"("$schema": "../scene.schema.json", "frames")");
  EXPECT_TRUE(ReadSceneText(withSchema, "rig.json").scene);
  const SceneReadResult wrongKind =
      ReadSceneText(Replace(kRig, R"("frames")", R"("$schema": 3, "frames")"), "rig.json");
  EXPECT_EQ(wrongKind.error, "rig.json:2:14: $schema: expected a string, got an integer");
  // Only at the top: inside a record it is an unknown key like any other.
  EXPECT_FALSE(
      ReadSceneText(Replace(kRig, R"({"name": "rig"})", R"({"name": "rig", "$schema": ""})"),
                    "rig.json")
          .scene);
}

// A text made from data held elsewhere names no line and column, only the place.
TEST(SceneReader, WithoutPositionsNamesThePlaceAlone) {
  const SceneReadResult read =
      ReadSceneText(Replace(kRig, R"("rotation")", R"("rotaton")"), "mine", ErrorPositions::kNone);
  EXPECT_EQ(read.error.rfind("mine: objects[1]: unknown key \"rotaton\"; did you mean", 0), 0u)
      << read.error;
  EXPECT_EQ(read.line, 0u);
  EXPECT_EQ(read.place, "objects[1]");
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

// Read as a regular file only, a scene reads as ReadSceneFile reads it, and anything else is
// refused at once: a pipe that no one writes (which would hold the open for ever), a device, a
// folder, a path that names nothing.
TEST(SceneReader, OnlyARegularFileIsReadWhenOnlyARegularFileWillDo) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zelvar-regular-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string scene = (folder / "rig.json").string();
  std::ofstream(scene) << R"({"objects": [{"name": "rig"}]})";
  const std::string pipe = (folder / "pipe.json").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

  const SceneReadResult regular = ReadRegularSceneFile(scene);
  ASSERT_TRUE(regular.scene) << regular.error;
  EXPECT_EQ(regular.scene->objects.size(), ReadSceneFile(scene).scene->objects.size());

  struct Case {
    std::string path;
    std::string error;
  };
  const Case refused[] = {
      {pipe, pipe + ": cannot read the scene file: it is not a regular file (a pipe or a device)"},
      {"/dev/zero",
       "/dev/zero: cannot read the scene file: it is not a regular file (a pipe or a device)"},
      {folder.string(), folder.string() + ": cannot read the scene file: it is a folder"},
      {"/nonexistent/rig.json", "/nonexistent/rig.json: cannot open the scene file"},
  };
  for (const Case& c : refused) {
    const SceneReadResult read = ReadRegularSceneFile(c.path);
    EXPECT_FALSE(read.scene) << c.path;
    EXPECT_EQ(read.error, c.error);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace runner
