#include "runner/scene/setting_kinds.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace runner {
namespace {

struct PluginSetting {
  std::string_view name;
  SettingKind kind;
};

// The property-set reads of the spline operator's and the vertebra operator's updates, in order.
constexpr std::array<PluginSetting, 12> kPluginSettings{{
    {"Scale", SettingKind::kBool},
    {"Y_Weight", SettingKind::kNumber},
    {"XZ_Weight", SettingKind::kNumber},
    {"ScaleY", SettingKind::kFunctionCurve},
    {"ScaleXZ", SettingKind::kFunctionCurve},
    {"AutomaticTwist", SettingKind::kBool},
    {"ManualTwist", SettingKind::kNumber},
    {"IDControled", SettingKind::kBool},
    {"DoScaleAlongCurve", SettingKind::kBool},
    {"VertebraScale", SettingKind::kNumber},
    {"VertebraCount", SettingKind::kInt},
    {"ScaleAlongCurve", SettingKind::kFunctionCurve},
}};

const char* Expected(SettingKind kind) {
  switch (kind) {
    case SettingKind::kBool:
      return "a boolean (true or false)";
    case SettingKind::kInt:
      return "an integer";
    case SettingKind::kNumber:
      return "a number";
    case SettingKind::kFunctionCurve:
      return "a function curve ({\"fcurve\": [[percentage, value], ...]})";
  }
  return "";
}

std::string NumberText(double number) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", number);
  return text;
}

// The value as the scene gave it, for messages: `the text "true"`, `24.5`, `keyed numbers`.
std::string Given(const ParameterValue& value) {
  if (value.type == ParameterType::kFunctionCurve) {
    return "a function curve";
  }
  if (value.type == ParameterType::kText) {
    return "the text \"" + value.text + "\"";
  }
  static const char* const kKeyed[] = {"keyed booleans", "keyed integers", "keyed numbers"};
  if (value.number.IsAnimated()) {
    return kKeyed[static_cast<int>(value.type)];
  }
  switch (value.type) {
    case ParameterType::kBool:
      return value.number.constant != 0.0 ? "true" : "false";
    case ParameterType::kInt:
      return "the integer " + NumberText(value.number.constant);
    default:
      return "the number " + NumberText(value.number.constant);
  }
}

bool IsWholeInteger(double number) {
  return std::trunc(number) == number && number >= INT32_MIN && number <= INT32_MAX;
}

// Whether every value of `number` (its constant, or each key) is a whole integer.
bool AllWhole(const AnimatedNumber& number) {
  if (!number.IsAnimated()) {
    return IsWholeInteger(number.constant);
  }
  for (const AnimationKey& key : number.keys) {
    if (!IsWholeInteger(key.value)) {
      return false;
    }
  }
  return true;
}

bool Fits(ParameterValue& value, SettingKind kind) {
  switch (kind) {
    case SettingKind::kBool:
      return value.type == ParameterType::kBool;
    case SettingKind::kInt:
      if (value.type == ParameterType::kDouble && AllWhole(value.number)) {
        value.type = ParameterType::kInt;
      }
      return value.type == ParameterType::kInt;
    case SettingKind::kNumber:
      return value.type == ParameterType::kDouble || value.type == ParameterType::kInt;
    case SettingKind::kFunctionCurve:
      return value.type == ParameterType::kFunctionCurve;
  }
  return false;
}

}  // namespace

std::optional<SettingKind> PluginSettingKind(std::string_view name) {
  for (const PluginSetting& setting : kPluginSettings) {
    if (setting.name == name) {
      return setting.kind;
    }
  }
  return std::nullopt;
}

const std::vector<std::string_view>& PluginSettingNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> all;
    for (const PluginSetting& setting : kPluginSettings) {
      all.push_back(setting.name);
    }
    return all;
  }();
  return names;
}

std::string FitToKind(ParameterValue& value, SettingKind kind) {
  if (Fits(value, kind)) {
    return {};
  }
  return std::string("expected ") + Expected(kind) + ", got " + Given(value);
}

std::optional<SettingKindError> FitSettingKinds(SceneDescription& scene) {
  for (PropertySetDescription& set : scene.propertySets) {
    for (NamedParameter& parameter : set.parameters) {
      const std::optional<SettingKind> kind = PluginSettingKind(parameter.name);
      if (!kind) {
        continue;
      }
      if (!Fits(parameter.value, *kind)) {
        return SettingKindError{parameter.place, "the plug-in reads \"" + parameter.name +
                                                     "\" as " + Expected(*kind) + ", got " +
                                                     Given(parameter.value)};
      }
    }
  }
  return std::nullopt;
}

}  // namespace runner
