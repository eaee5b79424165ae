/*
 * Keeps what a command declares: LoadPlugin makes the definition with its callbacks bound, and
 * SetFlag and AddArgument then add to it in call order.
 */
#include "host/plugins/command.h"

namespace host {

CommandArgument::CommandArgument(Item* command, std::string name, XSI::CValue defaultValue)
    : Item(ItemKind::kArgument, std::move(name), command), defaultValue_(std::move(defaultValue)) {}

CommandDefinition::CommandDefinition(std::string name, std::string scriptName, int pluginId,
                                     CommandCallbacks callbacks)
    : Item(ItemKind::kCommand, std::move(name)),
      scriptName_(std::move(scriptName)),
      pluginId_(pluginId),
      callbacks_(callbacks) {}

CommandDefinition::~CommandDefinition() = default;

void CommandDefinition::SetFlag(int flag, bool on) {
  flagCalls_.emplace_back(flag, on);
  // With flags_ at 5, turning 4 off leaves 1, while turning 2 on gives 7.
  flags_ = on ? (flags_ | flag) : (flags_ & ~flag);
}

CommandArgument& CommandDefinition::AddArgument(std::string name, XSI::CValue defaultValue) {
  // Each argument has its own allocation, so the returned reference stays good when the vector
  // grows.
  arguments_.push_back(
      std::make_unique<CommandArgument>(this, std::move(name), std::move(defaultValue)));
  return *arguments_.back();
}

}  // namespace host
