/*
 * Forwards a command's declaration calls to the host's CommandDefinition, which is looked up again
 * from the facade's reference on each call. Command and the ArgumentArray it hands out carry the
 * same reference, so arguments added through the array land in the definition that PutDescription
 * and SetFlag change.
 */
#include "sdk/scene/command.h"

#include "host/plugins/command.h"
#include "host/sdk_access.h"

namespace XSI {
namespace {

host::CommandDefinition* CommandOf(const CRef& ref) {
  return host::ItemAs<host::CommandDefinition>(ref, host::ItemKind::kCommand);
}

}  // namespace

Argument ArgumentArray::Add(const CString& name, const CValue& defaultValue) {
  host::CommandDefinition* command = CommandOf(ref_);
  if (command == nullptr || host::IsRefused("ArgumentArray::Add")) {
    return Argument();
  }
  return Argument(CRef(&command->AddArgument(name.Str(), defaultValue)));
}

int ArgumentArray::GetCount() const {
  const host::CommandDefinition* command = CommandOf(ref_);
  // Reading the count does not ask IsRefused, so it still answers while Add is being refused.
  return command != nullptr ? static_cast<int>(command->Arguments().size()) : 0;
}

CStatus Command::PutDescription(const CString& description) {
  host::CommandDefinition* command = CommandOf(ref_);
  if (command == nullptr || host::IsRefused("Command::PutDescription")) {
    return CStatus::Fail;
  }
  command->SetDescription(description.Str());
  return CStatus::OK;
}

CStatus Command::SetFlag(int flag, bool on) {
  host::CommandDefinition* command = CommandOf(ref_);
  if (command == nullptr || host::IsRefused("Command::SetFlag")) {
    return CStatus::Fail;
  }
  command->SetFlag(flag, on);
  return CStatus::OK;
}

}  // namespace XSI
