#pragma once
// The kind of value each setting is read as, and the check of a scene's values against it. The
// host converts what a parameter holds into what the plug-in asks for, and anything it cannot
// convert reads as 0 or false without a word: "Scale": "true" switches the stretch off. So a
// value of another kind is refused, naming the setting, the value and the kind it is read as.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/scene/scene_description.h"

namespace runner {

enum class SettingKind { kBool, kInt, kNumber, kFunctionCurve };

// The kind the plug-in reads the property-set setting `name` as ("Scale": a bool), or none for a
// name it does not read.
std::optional<SettingKind> PluginSettingKind(std::string_view name);

// Every setting the plug-in reads from the property set it is given, in the order it reads them.
const std::vector<std::string_view>& PluginSettingNames();

// What is wrong with `value` for a setting read as `kind`, as "expected ..., got ...", or empty
// when it fits. A whole number given for an integer ("VertebraCount": 24.0) fits, and `value`
// becomes that integer; an integer fits a number. Keyed values fit by the type of their keys.
std::string FitToKind(ParameterValue& value, SettingKind kind);

struct SettingKindError {
  std::string place;
  std::string message;
};

// Fits every property-set parameter of `scene` that the plug-in reads as a setting (FitToKind);
// the first that does not fit is returned with its place.
std::optional<SettingKindError> FitSettingKinds(SceneDescription& scene);

}  // namespace runner
