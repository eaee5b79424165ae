/*
 * Builds operators and keeps their parameters and ports consistent while these are added, renamed
 * and removed. Each parameter's value lives in parameters_ and its definition in definitions_,
 * tied together by name alone, so changes to names go through both. Input ports are likewise held
 * beside a parallel list of target handles, with one index serving both. Values set later are
 * clamped to the definition's range, while a default is stored as given.
 */
#include "host/scene/operator.h"

namespace host {
namespace {

// Only these three types take part in clamping; a value or bound of another type is left out of
// the comparison.
bool IsNumber(const XSI::CValue& value) {
  const XSI::CValue::DataType type = value.GetType();
  return type == XSI::CValue::siInt4 || type == XSI::CValue::siFloat ||
         type == XSI::CValue::siDouble;
}

}  // namespace

XSI::CValue ClampToRange(const ParameterDefinition& definition, const XSI::CValue& value) {
  if (!IsNumber(value)) {
    return value;
  }
  // The comparison is made in double, but the bound itself is returned with its own type: an
  // siInt4 12 against an siDouble maximum of 10.0 gives the siDouble 10.0. NaN fails both
  // comparisons and reaches the last return.
  const double number = static_cast<double>(value);
  if (IsNumber(definition.minValue) && number < static_cast<double>(definition.minValue)) {
    return definition.minValue;
  }
  if (IsNumber(definition.maxValue) && number > static_cast<double>(definition.maxValue)) {
    return definition.maxValue;
  }
  return value;
}

// The base is initialized before the member, so the name is read while `definition` is still
// whole.
ParamDef::ParamDef(ParameterDefinition definition)
    : Item(ItemKind::kParamDef, definition.name), definition_(std::move(definition)) {}

Port::Port(Item* op, PortDirection direction, int index, Item* target, std::string targetText,
           std::string portName, int group, int instance, int flags)
    : Item(ItemKind::kPort,
           (direction == PortDirection::kOutput ? "out" : "in") + std::to_string(index), op),
      direction_(direction),
      target_(target),
      targetText_(std::move(targetText)),
      portName_(std::move(portName)),
      group_(group),
      instance_(instance),
      flags_(flags) {}

void Port::Renumber(int index) {
  Rename((direction_ == PortDirection::kOutput ? "out" : "in") + std::to_string(index));
}

// reads_ is never left null here, since Reads() dereferences it without a check.
Operator::Operator(std::string name, std::string type, int pluginId, OperatorCallbacks callbacks,
                   std::shared_ptr<ReadPlan> reads)
    : Item(ItemKind::kOperator, std::move(name)),
      type_(std::move(type)),
      pluginId_(pluginId),
      callbacks_(callbacks),
      reads_(reads != nullptr ? std::move(reads) : std::make_shared<ReadPlan>()) {}

Operator::~Operator() = default;

Parameter& Operator::AddParameter(const ParameterDefinition& definition) {
  for (auto& [name, stored] : definitions_) {
    if (name == definition.name) {
      // Adding a known name again replaces its definition and puts a new parameter with the new
      // default in the old one's place, so pointers to the old parameter no longer hold.
      stored = definition;
      return parameters_.Add(this, definition.name, definition.defaultValue);
    }
  }
  definitions_.emplace_back(definition.name, definition);
  return parameters_.Add(this, definition.name, definition.defaultValue);
}

const ParameterDefinition* Operator::DefinitionOf(const std::string& name) const {
  for (const auto& [key, definition] : definitions_) {
    if (key == name) {
      return &definition;
    }
  }
  return nullptr;
}

bool Operator::SetParameterValue(const std::string& name, const XSI::CValue& value) {
  Parameter* parameter = parameters_.Find(name);
  if (parameter == nullptr) {
    return false;
  }
  const ParameterDefinition* definition = DefinitionOf(name);
  parameter->SetValue(definition != nullptr ? ClampToRange(*definition, value) : value);
  return true;
}

bool Operator::RemoveParameter(const std::string& name) {
  // The parameter list decides whether the name exists; definitions_ is touched only after it
  // agreed.
  if (!parameters_.Remove(name)) {
    return false;
  }
  for (auto entry = definitions_.begin(); entry != definitions_.end(); ++entry) {
    if (entry->first == name) {
      definitions_.erase(entry);
      break;
    }
  }
  return true;
}

bool Operator::RenameParameter(const std::string& from, const std::string& to) {
  // Fails for an unknown `from` or a `to` held by another parameter, before any definition has
  // changed.
  if (!parameters_.Rename(from, to)) {
    return false;
  }
  for (auto& [key, definition] : definitions_) {
    if (key == from) {
      // The name is stored twice: the key is what DefinitionOf searches, and definition.name is
      // what readers of the definition see.
      key = to;
      definition.name = to;
      break;
    }
  }
  return true;
}

bool Operator::RemoveInputPort(int index) {
  if (index < 0 || index >= InputCount()) {
    return false;
  }
  // Both lists lose the same index, so inputTargets_[i] still belongs to inputs_[i]. Removing 1
  // from in0, in1, in2 moves the last port to slot 1, and the loop renames it in1.
  inputs_.erase(inputs_.begin() + index);
  inputTargets_.erase(inputTargets_.begin() + index);
  for (std::size_t i = static_cast<std::size_t>(index); i < inputs_.size(); ++i) {
    inputs_[i]->Renumber(static_cast<int>(i));
  }
  return true;
}

bool Operator::RemoveOutputPort() {
  if (!output_) {
    return false;
  }
  output_.reset();
  return true;
}

Port& Operator::AddOutputPort(Item* target, std::string targetText, std::string portName, int group,
                              int instance, int flags) {
  // Any earlier output port is destroyed here, along with the validity of references to it.
  output_ = std::make_unique<Port>(this, PortDirection::kOutput, 0, target, std::move(targetText),
                                   std::move(portName), group, instance, flags);
  return *output_;
}

Port& Operator::AddInputPort(Item* target, std::string targetText, std::string portName, int group,
                             int instance, int flags) {
  const int index = static_cast<int>(inputs_.size());
  inputs_.push_back(std::make_unique<Port>(this, PortDirection::kInput, index, target,
                                           std::move(targetText), std::move(portName), group,
                                           instance, flags));
  // Must follow the port's insertion, as the handle is taken from it. The returned reference
  // survives later additions, because the vector moves only the owning pointers.
  inputTargets_.push_back(inputs_.back()->TargetHandle());
  return *inputs_.back();
}

}  // namespace host
