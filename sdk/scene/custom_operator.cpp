/*
 * Builds a plug-in's operator inside the host: ports and parameters are added to the host operator
 * behind the facade's reference, and Connect then marks it connected with a mode. Adding a port
 * and connecting both mark the scene's graph as changed; adding a parameter or setting a flag does
 * not. Each call looks the operator up again and leaves it unchanged when the reference names no
 * operator or the host refuses the call.
 */
#include "sdk/scene/custom_operator.h"

#include "host/scene/operator.h"
#include "host/sdk_access.h"

namespace XSI {
namespace {

host::Operator* OperatorOf(const CRef& ref) {
  return host::ItemAs<host::Operator>(ref, host::ItemKind::kOperator);
}

// A port whose target is unresolved is still added, unconnected, so that the inputs after it
// keep their indices; its status says InvalidArgument.
CRef AddPort(const CRef& opRef, host::PortDirection direction, const char* call, const CRef& target,
             const CString& name, int group, int instance, int flags, CStatus* status) {
  host::Operator* op = OperatorOf(opRef);
  if (op == nullptr || host::IsRefused(call)) {
    host::ReportStatus(status, CStatus::Fail);
    return CRef();
  }
  host::Item* item = host::ItemOf(target);
  // The text is read whether or not the item resolves: a reference to no living item still yields
  // the path it was set from, and Connect's warning quotes the port's target text.
  const std::string targetText = target.GetAsText().Str();
  host::Port& port = direction == host::PortDirection::kOutput
                         ? op->AddOutputPort(item, targetText, name.Str(), group, instance, flags)
                         : op->AddInputPort(item, targetText, name.Str(), group, instance, flags);
  if (host::Host* current = host::CurrentHost()) {
    current->GetScene().MarkGraphChanged();
  }
  // The returned reference names a real port in both cases, so only the status tells the caller
  // that the target is missing. If the second of three inputs has no item, it gives
  // InvalidArgument and the third still gets index 2.
  host::ReportStatus(status, item != nullptr ? CStatus::OK : CStatus::InvalidArgument);
  return CRef(&port);
}

}  // namespace

// Connecting succeeds also with unconnected ports: they read as unresolved references, and the
// host warns about each of them.
CStatus Operator::Connect(int mode) {
  host::Operator* op = OperatorOf(ref_);
  host::Host* current = host::CurrentHost();
  if (op == nullptr || current == nullptr || current->Refused("Operator::Connect")) {
    return CStatus::Fail;
  }
  op->MarkConnected(mode);
  current->GetScene().MarkGraphChanged();
  auto warn = [&](const host::Port& port) {
    if (port.Target() == nullptr) {
      current->AppendLog("Operator " + op->Name() + ": port " + port.Name() +
                             " is connected to nothing (\"" + port.TargetText() +
                             "\" names no item)",
                         host::kSeverityWarning);
    }
  };
  if (const host::Port* output = op->OutputPort()) {
    warn(*output);
  }
  // Only ports present at this moment are checked, the output first and then the inputs; one added
  // after Connect gets no warning here.
  for (const auto& input : op->InputPorts()) {
    warn(*input);
  }
  return CStatus::OK;
}

CRef CustomOperator::AddOutputPort(const CRef& target, const CString& name, int group, int instance,
                                   int flags, CStatus* status) {
  return AddPort(ref_, host::PortDirection::kOutput, "CustomOperator::AddOutputPort", target, name,
                 group, instance, flags, status);
}

CRef CustomOperator::AddInputPort(const CRef& target, const CString& name, int group, int instance,
                                  int flags, CStatus* status) {
  return AddPort(ref_, host::PortDirection::kInput, "CustomOperator::AddInputPort", target, name,
                 group, instance, flags, status);
}

CStatus CustomOperator::AddParameter(const CRef& definition, XSI::Parameter& parameter) {
  host::Operator* op = OperatorOf(ref_);
  const auto* def = host::ItemAs<host::ParamDef>(definition, host::ItemKind::kParamDef);
  // Bad references are reported as InvalidArgument before refusal is considered. On either failure
  // `parameter` keeps what the caller had in it.
  if (op == nullptr || def == nullptr) {
    return CStatus::InvalidArgument;
  }
  if (host::IsRefused("CustomOperator::AddParameter")) {
    return CStatus::Fail;
  }
  // The caller's facade now names the operator's new parameter, not the definition it was made
  // from.
  parameter = XSI::Parameter(CRef(&op->AddParameter(def->Definition())));
  return CStatus::OK;
}

CStatus CustomOperator::PutAlwaysEvaluate(bool always) {
  host::Operator* op = OperatorOf(ref_);
  if (op == nullptr || host::IsRefused("CustomOperator::PutAlwaysEvaluate")) {
    return CStatus::Fail;
  }
  op->SetAlwaysEvaluate(always);
  return CStatus::OK;
}

CStatus CustomOperator::PutDebug(int level) {
  host::Operator* op = OperatorOf(ref_);
  if (op == nullptr || host::IsRefused("CustomOperator::PutDebug")) {
    return CStatus::Fail;
  }
  op->SetDebug(level);
  return CStatus::OK;
}

}  // namespace XSI
