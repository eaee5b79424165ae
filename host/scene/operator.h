#pragma once
// Operators of the scene graph: their type's callbacks, their own parameters, their ports and
// their evaluation flags.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/scene/item.h"
#include "host/scene/scene.h"
#include "sdk/scene/plugin_callback.h"
#include "sdk/scene/value.h"

namespace host {

// The callbacks of an operator type, bound from a plug-in by their exported names
// (`<type>_Define`, `_Init`, `_Update`, `_Term`); a missing one is null.
struct OperatorCallbacks {
  XSI::ItemCallback define = nullptr;
  XSI::ItemCallback init = nullptr;
  XSI::ItemCallback update = nullptr;
  XSI::ItemCallback term = nullptr;
};

// Every argument of one Factory::CreateParamDef call, each value with the type it was handed.
struct ParameterDefinition {
  std::string name;
  int dataType = 0;  // the CValue::DataType code as passed
  int capabilities = 0;
  std::string scriptName;
  std::string description;
  XSI::CValue defaultValue;
  XSI::CValue minValue;
  XSI::CValue maxValue;
  XSI::CValue suggestedMin;
  XSI::CValue suggestedMax;
};

// `value` kept within the definition's minimum and maximum, as the host does when a parameter is
// set: a number below the minimum becomes the minimum and one above the maximum the maximum, each
// as the definition holds it. Values that are not numbers, NaN, and bounds that are not numbers
// pass unchanged.
XSI::CValue ClampToRange(const ParameterDefinition& definition, const XSI::CValue& value);

// A parameter definition as an item, so that the plug-in can hold a reference to it.
class ParamDef : public Item {
 public:
  explicit ParamDef(ParameterDefinition definition);
  const ParameterDefinition& Definition() const { return definition_; }

 private:
  ParameterDefinition definition_;
};

enum class PortDirection { kOutput, kInput };

// One port of an operator: the item it is connected to and the arguments it was added with.
class Port : public Item {
 public:
  Port(Item* op, PortDirection direction, int index, Item* target, std::string targetText,
       std::string portName, int group, int instance, int flags);

  PortDirection Direction() const { return direction_; }
  // The connected item; null when the port was added with an unresolved reference or its item
  // was destroyed since.
  Item* Target() const { return target_.Get(); }
  // The connected item as resolved when the port was added, checked for life when read.
  const ItemHandle& TargetHandle() const { return target_; }
  // Names an input port by its place ("in<index>") after an earlier input was removed.
  void Renumber(int index);
  // What the port was connected to: the resolved item's full name, or the unresolved name.
  const std::string& TargetText() const { return targetText_; }
  const std::string& PortName() const { return portName_; }
  int Group() const { return group_; }
  int Instance() const { return instance_; }
  int Flags() const { return flags_; }

 private:
  PortDirection direction_;
  ItemHandle target_;
  std::string targetText_;
  std::string portName_;
  int group_;
  int instance_;
  int flags_;
};

// An operator of a registered type. It evaluates once connected (Operator::Connect).
class Operator : public Item {
 public:
  // `name` is unique in the scene ("ZelvarSpline1"); `pluginId` identifies the plug-in that
  // registered the type.
  // `reads` is the read plan of the operator's type, shared by its operators; null gives the
  // operator one of its own.
  Operator(std::string name, std::string type, int pluginId, OperatorCallbacks callbacks,
           std::shared_ptr<ReadPlan> reads = nullptr);
  ~Operator() override;

  const std::string& Type() const { return type_; }
  int PluginId() const { return pluginId_; }
  const OperatorCallbacks& Callbacks() const { return callbacks_; }

  // Parameters, with the definition each came from (null for parameters the host added).
  Parameter& AddParameter(const ParameterDefinition& definition);
  Parameter* FindParameter(std::string_view name) const { return parameters_.Find(name); }
  const ParameterList& Parameters() const { return parameters_; }
  // The definition the parameter `name` came from, or null.
  const ParameterDefinition* DefinitionOf(const std::string& name) const;
  // Sets an existing parameter's value (tests, the rig runner), kept within its definition's
  // range (ClampToRange); false when there is none.
  bool SetParameterValue(const std::string& name, const XSI::CValue& value);
  // Removes or renames a parameter and its definition (ParameterList::Remove and ::Rename).
  bool RemoveParameter(const std::string& name);
  bool RenameParameter(const std::string& from, const std::string& to);
  // The parameter reads of this operator's Updates, kept from one Update to the next.
  ReadPlan& Reads() { return *reads_; }

  // The output port (null until added; a second AddOutputPort replaces the first) and the input
  // ports in the order they were added.
  Port& AddOutputPort(Item* target, std::string targetText, std::string portName, int group,
                      int instance, int flags);
  Port& AddInputPort(Item* target, std::string targetText, std::string portName, int group,
                     int instance, int flags);
  Port* OutputPort() const { return output_.get(); }
  const std::vector<std::unique_ptr<Port>>& InputPorts() const { return inputs_; }
  // Removes input `index` (the inputs after it move down by one) or the output port; false when
  // there is none. As with adding a port, the caller marks the graph changed.
  bool RemoveInputPort(int index);
  bool RemoveOutputPort();
  int InputCount() const { return static_cast<int>(inputTargets_.size()); }
  // The item on input `index`, or null for an unknown or unconnected port.
  Item* InputTarget(int index) const {
    if (index < 0 || index >= InputCount()) {
      return nullptr;
    }
    return inputTargets_[static_cast<std::size_t>(index)].Get();
  }
  // The handle of input `index`'s item (0 <= index < InputCount()), kept beside the ports so that
  // a read finds it without going through the port.
  const ItemHandle& InputHandle(int index) const {
    return inputTargets_[static_cast<std::size_t>(index)];
  }
  Item* OutputTarget() const { return output_ ? output_->Target() : nullptr; }

  // Flags as the Define callback set them; empty when never set.
  std::optional<bool> AlwaysEvaluate() const { return alwaysEvaluate_; }
  std::optional<int> Debug() const { return debug_; }
  void SetAlwaysEvaluate(bool always) { alwaysEvaluate_ = always; }
  void SetDebug(int level) { debug_ = level; }

  // The construction mode of Operator::Connect, empty until connected.
  std::optional<int> ConnectMode() const { return connectMode_; }
  bool IsConnected() const { return connectMode_.has_value(); }
  void MarkConnected(int mode) { connectMode_ = mode; }

  // Whether Init has run (and Term is therefore owed).
  bool IsInitialized() const { return initialized_; }
  void MarkInitialized(bool initialized) { initialized_ = initialized; }
  // Number of Update calls so far.
  int UpdateCount() const { return updateCount_; }
  void CountUpdate() { ++updateCount_; }

 private:
  std::string type_;
  int pluginId_;
  OperatorCallbacks callbacks_;
  ParameterList parameters_;
  std::vector<std::pair<std::string, ParameterDefinition>> definitions_;
  std::shared_ptr<ReadPlan> reads_;
  std::unique_ptr<Port> output_;
  std::vector<std::unique_ptr<Port>> inputs_;
  // inputTargets_[i] is inputs_[i]->TargetHandle().
  std::vector<ItemHandle> inputTargets_;
  std::optional<bool> alwaysEvaluate_;
  std::optional<int> debug_;
  std::optional<int> connectMode_;
  bool initialized_ = false;
  int updateCount_ = 0;
};

}  // namespace host
