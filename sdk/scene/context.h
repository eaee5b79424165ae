#pragma once
// What the host hands a callback: the item it concerns and named attributes.
#include "sdk/scene/base.h"

namespace XSI {

/// The context of a Define, Init or Execute callback.
class Context : public CBase {
 public:
  Context() = default;
  /// The facade of the item `ref` names; of no item when it names another kind.
  Context(const CRef& ref) : CBase(ref) {}  // NOLINT: callbacks build it from their argument.

  /// The item the callback is about: the new operator (Define) or the command (command Init).
  CRef GetSource() const;
  /// A named attribute, such as a command's "Arguments"; an unknown name gives an empty value.
  CValue GetAttribute(const CString& name) const;
  /// Sets a named attribute, such as a command's "ReturnValue", replacing any earlier value.
  CStatus PutAttribute(const CString& name, const CValue& value);
};

/// The context of an operator's Init, Update and Term callbacks.
class OperatorContext : public Context {
 public:
  OperatorContext() = default;
  /// The facade of the item `ref` names; of no item when it names another kind.
  OperatorContext(const CRef& ref) : Context(ref) {}  // NOLINT

  /// The item connected to input port `index` (counted over the operator's inputs from 0) of port
  /// group `group`, group instance `instance`, as a reference. An unknown port gives an empty
  /// value.
  CValue GetInputValue(int index, int group = 0, int instance = 0) const;
  /// The value of one of the operator's own parameters.
  CValue GetParameterValue(const CString& name) const;
  /// The item connected to the operator's output port, as a reference.
  CValue GetOutputTarget() const;
};

}  // namespace XSI
