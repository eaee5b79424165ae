// The kinds settings are read as: a value of another kind is refused, a whole number stands for
// an integer and an integer for a number.
#include "runner/scene/setting_kinds.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "runner/scene/scene_reader.h"

namespace runner {
namespace {

// The first parameter of a scene whose one property set holds `parameters` (JSON), as read.
SceneReadResult ReadSettings(const std::string& parameters) {
  return ReadSceneText(R"({"objects": [{"name": "rig"}], "properties": [{"owner": "rig",
      "name": "SpineProperties", "parameters": {)" +
                           parameters + "}}]}",
                       "test scene");
}

TEST(SettingKinds, AValueIsReadAsTheKindOfItsSetting) {
  struct Case {
    const char* parameters;
    const char* error;  // empty: read, as `type`
    ParameterType type;
  };
  const Case cases[] = {
      {R"("Scale": true)", "", ParameterType::kBool},
      {R"("Scale": "true")", R"(reads "Scale" as a boolean (true or false), got the text "true")",
       ParameterType::kBool},
      {R"("AutomaticTwist": 0)", "got the integer 0", ParameterType::kBool},
      {R"("DoScaleAlongCurve": {"fcurve": [[0, 1]]})", "got a function curve",
       ParameterType::kBool},
      {R"("ManualTwist": 90)", "", ParameterType::kInt},
      {R"("ManualTwist": 90.5)", "", ParameterType::kDouble},
      {R"("ManualTwist": "90")", R"(reads "ManualTwist" as a number, got the text "90")",
       ParameterType::kDouble},
      {R"("VertebraScale": {"keys": [[1, true], [2, false]], "interpolation": "constant"})",
       "got keyed booleans", ParameterType::kDouble},
      {R"("VertebraCount": 24.0)", "", ParameterType::kInt},
      {R"("VertebraCount": {"keys": [[1, 2.0], [9, 4.0]]})", "", ParameterType::kInt},
      {R"("VertebraCount": 24.5)", "got the number 24.5", ParameterType::kInt},
      {R"("VertebraCount": 3e9)", "got the number 3000000000", ParameterType::kInt},
      {R"("VertebraCount": {"keys": [[1, 2.0], [9, 4.5]]})", "got keyed numbers",
       ParameterType::kInt},
      {R"("ScaleAlongCurve": 1.0)",
       R"(reads "ScaleAlongCurve" as a function curve ({"fcurve": [[percentage, value], ...]}), got the number 1)",
       ParameterType::kFunctionCurve},
      // A name the plug-in does not read keeps whatever it holds.
      {R"("Notes": "true")", "", ParameterType::kText},
  };
  for (const Case& c : cases) {
    const SceneReadResult read = ReadSettings(c.parameters);
    if (*c.error == '\0') {
      ASSERT_TRUE(read.scene) << c.parameters << ": " << read.error;
      EXPECT_EQ(read.scene->propertySets[0].parameters[0].value.type, c.type) << c.parameters;
    } else {
      EXPECT_FALSE(read.scene) << c.parameters;
      EXPECT_EQ(read.place.rfind("properties[0].parameters.", 0), 0u) << c.parameters;
      EXPECT_NE(read.message.find(c.error), std::string::npos)
          << c.parameters << "\n  got: " << read.message;
    }
  }
}

// The scene schema lists the plug-in's settings by the reader's names, each with the definition
// of the kind the reader reads it as, so that an editor flags what the reader refuses or warns of.
TEST(SettingKinds, TheSchemaListsEverySettingAsItsKind) {
  std::ifstream file(ZELVAR_SCENE_SCHEMA);
  ASSERT_TRUE(file) << ZELVAR_SCENE_SCHEMA;
  const nlohmann::json schema = nlohmann::json::parse(file);
  const std::map<SettingKind, std::string> definitionOfKind = {
      {SettingKind::kBool, "#/$defs/boolSetting"},
      {SettingKind::kInt, "#/$defs/intSetting"},
      {SettingKind::kNumber, "#/$defs/numberSetting"},
      {SettingKind::kFunctionCurve, "#/$defs/functionCurveSetting"}};
  const nlohmann::json& listed = schema.at("$defs").at("pluginSettings").at("properties");
  std::set<std::string> schemaNames;
  for (const auto& [name, setting] : listed.items()) {
    schemaNames.insert(name);
    const std::optional<SettingKind> kind = PluginSettingKind(name);
    ASSERT_TRUE(kind.has_value()) << name
                                  << " is in the schema, but the plug-in reads no such setting";
    EXPECT_EQ(setting.value("$ref", ""), definitionOfKind.at(*kind)) << name;
    EXPECT_FALSE(setting.value("description", "").empty()) << name;
  }
  const std::vector<std::string_view>& names = PluginSettingNames();
  EXPECT_EQ(schemaNames, std::set<std::string>(names.begin(), names.end()));
}

}  // namespace
}  // namespace runner
