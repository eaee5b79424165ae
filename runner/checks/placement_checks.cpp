#include "runner/checks/placement_checks.h"

#include <algorithm>
#include <cmath>

#include "host/curves/fcurve.h"
#include "host/scene/scene.h"

namespace runner {
namespace {

constexpr const char* kVertebraOperator = "ZelvarVertebra";
constexpr const char* kSplineOperator = "ZelvarSpline";
// The profiles read at a place along the curve, or a vertebra's index as a share, in percent.
constexpr const char* kProfiles[] = {"ScaleY", "ScaleXZ", "ScaleAlongCurve"};

// The property set an operator reads on input `index`, or null.
const host::PropertySet* SettingsOf(const host::Operator& op, std::size_t index) {
  const host::Item* input = op.InputTarget(index);
  return input != nullptr && input->Kind() == host::ItemKind::kPropertySet
             ? static_cast<const host::PropertySet*>(input)
             : nullptr;
}

// The property set of an operator of ours: the vertebra's input 3, the spline's input 4.
const host::PropertySet* SettingsOf(const host::Operator& op) {
  if (op.Type() == kVertebraOperator) {
    return SettingsOf(op, 3);
  }
  return op.Type() == kSplineOperator ? SettingsOf(op, 4) : nullptr;
}

double NumberOf(const host::Parameter* parameter) {
  return parameter != nullptr ? static_cast<double>(parameter->Value()) : 0.0;
}

// The vertebrae reading one set, placed by the one setting while IDControled says the other.
void CheckPlacementMode(const host::PropertySet& settings,
                        const std::vector<const host::Operator*>& vertebrae,
                        std::vector<RigWarning>& warnings) {
  const host::Parameter* byIdSetting = settings.FindParameter("IDControled");
  if (byIdSetting == nullptr || vertebrae.size() < 2) {
    return;
  }
  // The conversions are the vertebra operator's: a float Percentage, an int ID.
  const auto percentage = [](const host::Operator* op) {
    return static_cast<float>(NumberOf(op->FindParameter("Percentage")));
  };
  const auto id = [](const host::Operator* op) {
    return static_cast<int>(NumberOf(op->FindParameter("ID")));
  };
  const bool byId = static_cast<bool>(byIdSetting->Value());
  const bool idsAllZero =
      std::all_of(vertebrae.begin(), vertebrae.end(), [&](auto* op) { return id(op) == 0; });
  const bool percentagesAllZero = std::all_of(vertebrae.begin(), vertebrae.end(),
                                              [&](auto* op) { return percentage(op) == 0.0f; });
  const std::string count = std::to_string(vertebrae.size());
  const std::string set = settings.FullName();
  if (byId && idsAllZero && !percentagesAllZero) {
    warnings.push_back({set + ": IDControled is on, so its " + count +
                        " vertebrae are placed by their ID, but every ID is 0 while their "
                        "Percentage differ (the vertebrae are placed by percentage, as "
                        "\"placement\": \"percentage\" does): every vertebra sits at 0 %; turn "
                        "IDControled off, or place the vertebrae by ID"});
  } else if (!byId && percentagesAllZero && !idsAllZero) {
    warnings.push_back({set + ": IDControled is off, so its " + count +
                        " vertebrae are placed by their Percentage, but every Percentage is 0 "
                        "while their IDs differ (the vertebrae are placed by ID, as "
                        "\"placement\": \"id\" does): every vertebra sits at 0 %; turn "
                        "IDControled on, or place the vertebrae by percentage"});
  }
}

// A profile whose keys all lie within the first percent, with values that differ.
void CheckProfiles(const host::PropertySet& settings, std::vector<RigWarning>& warnings) {
  for (const char* name : kProfiles) {
    const host::Parameter* parameter = settings.FindParameter(name);
    const host::FCurve* curve = parameter != nullptr ? parameter->Curve() : nullptr;
    if (curve == nullptr || curve->Keys().size() < 2) {
      continue;
    }
    const auto& keys = curve->Keys();
    const bool withinFirstPercent =
        std::all_of(keys.begin(), keys.end(),
                    [](const host::FCurveKey& key) { return std::abs(key.time) <= 1.0; });
    const bool varies = std::any_of(keys.begin(), keys.end(), [&](const host::FCurveKey& key) {
      return key.value != keys.front().value;
    });
    if (withinFirstPercent && varies) {
      warnings.push_back({settings.FullName() + ": every key of " + name +
                          " lies within the first percent (0 to 1), so the profile changes "
                          "only there and holds its last value along the rest of the curve; "
                          "its keys are placed in percent, 0 to 100 (was it keyed over 0..1?)"});
    }
  }
}

}  // namespace

std::vector<RigWarning> CheckPlacementSettings(
    const std::vector<const host::Operator*>& operators) {
  std::vector<const host::PropertySet*> sets;  // in the order first read
  std::vector<std::vector<const host::Operator*>> vertebraeOf;
  for (const host::Operator* op : operators) {
    const host::PropertySet* settings = SettingsOf(*op);
    if (settings == nullptr) {
      continue;
    }
    const auto found = std::find(sets.begin(), sets.end(), settings);
    const std::size_t index = static_cast<std::size_t>(found - sets.begin());
    if (found == sets.end()) {
      sets.push_back(settings);
      vertebraeOf.emplace_back();
    }
    if (op->Type() == kVertebraOperator) {
      vertebraeOf[index].push_back(op);
    }
  }
  std::vector<RigWarning> warnings;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    CheckPlacementMode(*sets[i], vertebraeOf[i], warnings);
    CheckProfiles(*sets[i], warnings);
  }
  return warnings;
}

std::string MissingArgumentCost(const std::string& command, std::size_t argument) {
  struct Cost {
    const char* command;
    std::size_t argument;
    const char* cost;
  };
  static const Cost kCosts[] = {
      {"ApplyZelvarSpline", 3,
       "the base reads as the world's axes: the spine starts from the world's rotation, not a "
       "base's"},
      {"ApplyZelvarSpline", 4,
       "the target reads as the world's axes: the automatic twist toward the target's turn is "
       "lost"},
      {"ApplyZelvarSpline", 5, "every spline setting reads as empty (0, false or no curve)"},
      {"ApplyZelvarVertebra", 0, "the vertebra's transform is written nowhere"},
      {"ApplyZelvarVertebra", 3,
       "the vertebra finds no sample table and is not placed (NOT LINKED)"},
      {"ApplyZelvarVertebra", 4, "every vertebra setting reads as empty (0, false or no curve)"},
  };
  for (const Cost& cost : kCosts) {
    if (command == cost.command && argument == cost.argument) {
      return cost.cost;
    }
  }
  return "";
}

}  // namespace runner
