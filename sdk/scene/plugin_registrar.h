#pragma once
// What a plug-in library tells the host when it is loaded.
#include "sdk/scene/base.h"

namespace XSI {

/// One operator or command that a plug-in registered.
class PluginItem : public SIObject {
 public:
  PluginItem() = default;
  /// The facade of the item `ref` names; of no item when it names another kind.
  PluginItem(const CRef& ref) : SIObject(ref) {}  // NOLINT
};

/// Handed to XSILoadPlugin and XSIUnloadPlugin; collects the plug-in's identity and items.
class PluginRegistrar : public SIObject {
 public:
  PluginRegistrar() = default;
  /// The facade of the item `ref` names; of no item when it names another kind.
  PluginRegistrar(const CRef& ref) : SIObject(ref) {}  // NOLINT

  ///@{
  /// The plug-in's identity as the host lists it: author, contact e-mail, web address, help
  /// address, and version major.minor. Each call is recorded in the order it is made.
  CStatus PutAuthor(const CString& author);
  CStatus PutEmail(const CString& email);
  CStatus PutURL(const CString& url);
  CStatus PutHelp(const CString& help);
  CStatus PutVersion(int major, int minor);
  ///@}
  /// Registers an operator type; the host will look for `<name>_Define`, `_Init`, `_Update`,
  /// `_Term`.
  PluginItem RegisterOperator(const CString& name);
  /// Registers a command; the host will look for `<name>_Init` and `<name>_Execute`.
  PluginItem RegisterCommand(const CString& name, const CString& scriptName);
};

}  // namespace XSI
