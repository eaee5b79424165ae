#pragma once
// Operators: scene-graph nodes that a plug-in defines and the host evaluates.
#include "sdk/scene/base.h"

namespace XSI {

/// An operator in the scene graph.
class Operator : public ProjectItem {
 public:
  Operator() = default;
  /// The facade of the item `ref` names; of no item when it names another kind.
  Operator(const CRef& ref) : ProjectItem(ref) {}  // NOLINT

  /// Connects the operator's ports to their objects and puts it into the scene graph; `mode` is
  /// the host's construction-mode code.
  CStatus Connect(int mode);
};

/// An operator whose behaviour a plug-in supplies through `<type>_Define`, `_Init`, `_Update`,
/// `_Term`.
class CustomOperator : public Operator {
 public:
  CustomOperator() = default;
  /// The facade of the item `ref` names; of no item when it names another kind.
  CustomOperator(const CRef& ref) : Operator(ref) {}  // NOLINT

  ///@{
  /// Adds an output (AddOutputPort) or the next input (AddInputPort) port connected to `target`.
  /// Inputs are numbered in the order they are added. Returns the new port.
  CRef AddOutputPort(const CRef& target, const CString& name, int group, int instance, int flags,
                     CStatus* status = nullptr);
  CRef AddInputPort(const CRef& target, const CString& name, int group, int instance, int flags,
                    CStatus* status = nullptr);
  ///@}

  /// Creates a parameter of the operator from a definition made by Factory::CreateParamDef.
  CStatus AddParameter(const CRef& definition, Parameter& parameter);
  /// The operator's always-evaluate flag (true: evaluate on every frame, not only when an input
  /// changes). This host records the flag; it does not change when operators are evaluated.
  CStatus PutAlwaysEvaluate(bool always);
  /// The operator's debug level, a code of the host's; recorded only.
  CStatus PutDebug(int level);
};

}  // namespace XSI
