#pragma once
// Commands: their definition and arguments.
#include "sdk/scene/base.h"

namespace XSI {

/// One declared argument of a command.
class Argument : public SIObject {
 public:
  Argument() = default;
  /// The facade of the item `ref` names; of no item when it names another kind.
  Argument(const CRef& ref) : SIObject(ref) {}  // NOLINT
};

/// The declared arguments of a command, in declaration order.
class ArgumentArray : public CBase {
 public:
  ArgumentArray() = default;
  /// The arguments of the command `command`.
  explicit ArgumentArray(const CRef& command) : CBase(command) {}

  /// Declares the next argument with its name and its default value.
  Argument Add(const CString& name, const CValue& defaultValue);
  /// How many arguments are declared so far.
  int GetCount() const;
};

/// A command being declared (the context source of `<command>_Init`).
class Command : public SIObject {
 public:
  Command() = default;
  /// The facade of the item `ref` names; of no item when it names another kind.
  Command(const CRef& ref) : SIObject(ref) {}  // NOLINT

  /// The text the host shows for the command.
  CStatus PutDescription(const CString& description);
  /// Sets or clears one of the host's command flags (a bit value).
  CStatus SetFlag(int flag, bool on);
  /// The command's declared arguments, to add to.
  ArgumentArray GetArguments() const { return ArgumentArray(ref_); }
};

}  // namespace XSI
