#pragma once
// Command definitions: what a command's Init callback declares and the callbacks that run it.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/scene/item.h"
#include "sdk/scene/plugin_callback.h"
#include "sdk/scene/value.h"

namespace host {

// The callbacks of a command, bound by their exported names (`<command>_Init`, `_Execute`).
struct CommandCallbacks {
  XSI::ItemCallback init = nullptr;
  XSI::ItemCallback execute = nullptr;
};

// One declared argument: its name and its default value, typed as handed.
class CommandArgument : public Item {
 public:
  CommandArgument(Item* command, std::string name, XSI::CValue defaultValue);
  const XSI::CValue& DefaultValue() const { return defaultValue_; }

 private:
  XSI::CValue defaultValue_;
};

class CommandDefinition : public Item {
 public:
  CommandDefinition(std::string name, std::string scriptName, int pluginId,
                    CommandCallbacks callbacks);
  ~CommandDefinition() override;

  const std::string& ScriptName() const { return scriptName_; }
  int PluginId() const { return pluginId_; }
  const CommandCallbacks& Callbacks() const { return callbacks_; }

  const std::string& Description() const { return description_; }
  void SetDescription(std::string description) { description_ = std::move(description); }
  // The command's flag bits, and every Command::SetFlag call in order (flag, on).
  int Flags() const { return flags_; }
  const std::vector<std::pair<int, bool>>& FlagCalls() const { return flagCalls_; }
  void SetFlag(int flag, bool on);

  // Appends an argument, taking `defaultValue` when a call leaves it out.
  CommandArgument& AddArgument(std::string name, XSI::CValue defaultValue);
  const std::vector<std::unique_ptr<CommandArgument>>& Arguments() const { return arguments_; }

 private:
  std::string scriptName_;
  int pluginId_;
  CommandCallbacks callbacks_;
  std::string description_;
  int flags_ = 0;
  std::vector<std::pair<int, bool>> flagCalls_;
  std::vector<std::unique_ptr<CommandArgument>> arguments_;
};

}  // namespace host
