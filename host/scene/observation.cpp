/*
 * Copies what an operator or command holds now into plain records, and looks up and updates the
 * host's running record of plug-in activity. Both Observe overloads only read their argument; the
 * operator one passes its output port and each input through ObservePort. A port removed or
 * renumbered afterwards leaves a record already taken as it was.
 */
#include "host/scene/observation.h"

#include "host/plugins/command.h"

namespace host {
namespace {

PortObservation ObservePort(const Port& port) {
  PortObservation observed;
  observed.direction = port.Direction();
  observed.resolved = port.Target() != nullptr;
  // Target() is also null once the connected item was destroyed, so such a port counts as
  // unresolved and shows the text stored when it was added. A live item is asked for its full name
  // now.
  observed.target = observed.resolved ? port.Target()->FullName() : port.TargetText();
  observed.name = port.PortName();
  observed.group = port.Group();
  observed.instance = port.Instance();
  observed.flags = port.Flags();
  return observed;
}

}  // namespace

const PluginRegistration* Observation::FindRegistration(const std::string& name) const {
  for (const PluginRegistration& registration : registrations) {
    if (registration.name == name) {
      // Points into the registrations vector, so adding a registration may invalidate it. If a
      // name occurs twice, the earlier registration is returned.
      return &registration;
    }
  }
  return nullptr;
}

void Observation::ClearWrites() {
  blobWrites.clear();
  transformWrites.clear();
}

void Observation::RecordMissingParameterRead(const std::string& set, std::string_view parameter) {
  for (MissingParameterRead& read : missingParameterReads) {
    // A repeated pair raises its count in place, 1 to 2 on the second read, which keeps the list
    // in first-asked order.
    if (read.parameter == parameter && read.set == set) {
      ++read.reads;
      return;
    }
  }
  missingParameterReads.push_back({set, std::string(parameter), 1});
}

OperatorObservation Observe(const Operator& op) {
  OperatorObservation observed;
  observed.name = op.Name();
  observed.type = op.Type();
  observed.alwaysEvaluate = op.AlwaysEvaluate();
  observed.debug = op.Debug();
  observed.connectMode = op.ConnectMode();
  for (const auto& parameter : op.Parameters().All()) {
    OperatorParameterObservation entry{parameter->Name(), parameter->Value(), std::nullopt};
    if (const ParameterDefinition* definition = op.DefinitionOf(parameter->Name())) {
      // Copied, because the pointer leads into the operator's own storage; without a definition
      // the field stays empty.
      entry.definition = *definition;
    }
    observed.parameters.push_back(std::move(entry));
  }
  if (const Port* output = op.OutputPort()) {
    observed.output = ObservePort(*output);
  }
  for (const auto& input : op.InputPorts()) {
    observed.inputs.push_back(ObservePort(*input));
  }
  return observed;
}

CommandObservation Observe(const CommandDefinition& command) {
  CommandObservation observed;
  observed.name = command.Name();
  observed.scriptName = command.ScriptName();
  observed.description = command.Description();
  observed.flags = command.Flags();
  observed.flagCalls = command.FlagCalls();
  for (const auto& argument : command.Arguments()) {
    observed.arguments.push_back({argument->Name(), argument->DefaultValue()});
  }
  return observed;
}

}  // namespace host
