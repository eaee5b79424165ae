#include "runner/scene/vertebra_chain.h"

#include <cstdio>
#include <utility>

namespace runner {

namespace {

// A spread beyond the range of the operator's Percentage, 0 to 100, stacks vertebrae at an end.
void WarnOutsidePercentageRange(const VertebraChainDescription& chain, SceneDescription& scene) {
  for (const auto& [key, value] : {std::pair<const char*, double>{"from", chain.fromPercentage},
                                   std::pair<const char*, double>{"to", chain.toPercentage}}) {
    char number[32];
    std::snprintf(number, sizeof number, "%g", value);
    if (value > 100.0) {
      scene.warnings.push_back(chain.place + "." + key + ": " + number +
                               " lies outside the Percentage range 0 to 100; the host keeps the "
                               "vertebrae past 100 at 100, all at the curve's end");
    } else if (value < 0.0) {
      scene.warnings.push_back(chain.place + "." + key + ": " + number +
                               " lies outside the Percentage range 0 to 100; the host keeps the "
                               "vertebrae below 0 at 0, all at the curve's start");
    }
  }
}

}  // namespace

void ExpandVertebraChain(const VertebraChainDescription& chain, SceneDescription& scene) {
  if (chain.placement == VertebraPlacement::kByPercentage) {
    WarnOutsidePercentageRange(chain, scene);
  }
  for (int index = 0; index < chain.count; ++index) {
    const std::string name = chain.prefix + std::to_string(index);
    const std::string place = chain.place + " (vertebra " + std::to_string(index) + ")";

    ObjectDescription object;
    object.name = name;
    object.place = place;
    scene.objects.push_back(object);

    NamedParameter parameter;
    parameter.place = place;
    parameter.spreadByChain = true;
    if (chain.placement == VertebraPlacement::kById) {
      parameter.name = "ID";
      parameter.value.type = ParameterType::kInt;
      parameter.value.number.constant = index;
    } else {
      parameter.name = "Percentage";
      parameter.value.type = ParameterType::kDouble;
      const double share = chain.count > 1 ? static_cast<double>(index) / (chain.count - 1) : 0.0;
      parameter.value.number.constant =
          chain.fromPercentage + share * (chain.toPercentage - chain.fromPercentage);
    }

    CommandDescription command;
    command.name = "ApplyZelvarVertebra";
    command.arguments = {name + ".kine.global", chain.curve + ".crvlist",
                         chain.curve + ".kine.global", chain.blob, chain.properties};
    command.operatorParameters.push_back(parameter);
    command.place = place;
    scene.commands.push_back(command);
  }
}

}  // namespace runner
