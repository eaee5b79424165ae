#pragma once
// The root of the host's object facades: every facade is a reference with typed methods.
#include "sdk/scene/ref.h"
#include "sdk/scene/status.h"
#include "sdk/scene/string.h"
#include "sdk/scene/value.h"

namespace XSI {

/// A typed view of a scene item. Built from any reference; a reference to an item of another kind
/// gives an invalid facade, on which every call fails and every getter gives its zero value.
class CBase {
 public:
  /// An invalid facade, of no item.
  CBase() = default;
  /// The facade of the item `ref` names.
  explicit CBase(const CRef& ref) : ref_(ref) {}

  /// The reference the facade was built from.
  CRef GetRef() const { return ref_; }
  /// Whether the reference names a living item (of any kind).
  bool IsValid() const { return ref_.IsValid(); }

 protected:
  /// The item the facade is of.
  CRef ref_;
};

/// A named scene item.
class SIObject : public CBase {
 public:
  SIObject() = default;
  /// The facade of the item `ref` names; of no item when it names another kind.
  SIObject(const CRef& ref) : CBase(ref) {}  // NOLINT: facades are built from references.

  /// The item's own name; empty for an invalid facade.
  CString GetName() const;
  /// Renames a plug-in registrar; any other item keeps its name and gives AccessDenied.
  CStatus PutName(const CString& name);
};

/// A scene item that carries parameters.
class ProjectItem : public SIObject {
 public:
  ProjectItem() = default;
  /// The facade of the item `ref` names; of no item when it names another kind.
  ProjectItem(const CRef& ref) : SIObject(ref) {}  // NOLINT

  /// The value of the parameter called `name` at `time` (the largest double means the current
  /// frame). A function-curve parameter gives a reference to its curve. Unknown names give an
  /// empty value.
  CValue GetParameterValue(const CString& name, double time) const;
};

/// A property set attached to an object, such as the rig's spine settings.
class CustomProperty : public ProjectItem {
 public:
  CustomProperty() = default;
  /// The facade of the item `ref` names; of no item when it names another kind.
  CustomProperty(const CRef& ref) : ProjectItem(ref) {}  // NOLINT
};

/// One parameter of an operator or a property; also what a parameter definition yields.
class Parameter : public SIObject {
 public:
  Parameter() = default;
  /// The facade of the item `ref` names; of no item when it names another kind.
  Parameter(const CRef& ref) : SIObject(ref) {}  // NOLINT

  /// The parameter's value at `time` (the largest double means the current frame); empty for an
  /// invalid facade.
  CValue GetValue(double time) const;
};

}  // namespace XSI
