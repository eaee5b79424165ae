#include "runner/vertebra_chain.h"

namespace runner {

void ExpandVertebraChain(const VertebraChainDescription& chain, SceneDescription& scene) {
  for (int index = 0; index < chain.count; ++index) {
    const std::string name = chain.prefix + std::to_string(index);
    const std::string place = chain.place + " (vertebra " + std::to_string(index) + ")";

    ObjectDescription object;
    object.name = name;
    object.place = place;
    scene.objects.push_back(object);

    NamedParameter parameter;
    parameter.place = place;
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
