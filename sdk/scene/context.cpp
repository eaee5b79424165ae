#include "sdk/scene/context.h"

#include "host/plugins/callback_context.h"
#include "host/scene/operator.h"
#include "host/sdk_access.h"

namespace XSI {
namespace {

host::CallbackContext* ContextOf(const CRef& ref) {
  return host::ItemAs<host::CallbackContext>(ref, host::ItemKind::kContext);
}

host::Operator* OperatorOf(const CRef& ref) {
  host::CallbackContext* context = ContextOf(ref);
  return context != nullptr ? context->GetOperator() : nullptr;
}

}  // namespace

CRef Context::GetSource() const {
  if (host::IsRefused("Context::GetSource")) {
    return CRef();
  }
  host::CallbackContext* context = ContextOf(ref_);
  return context != nullptr ? CRef(context->Source()) : CRef();
}

CValue Context::GetAttribute(const CString& name) const {
  if (host::IsRefused("Context::GetAttribute")) {
    return CValue();
  }
  host::CallbackContext* context = ContextOf(ref_);
  const CValue* value = context != nullptr ? context->Attribute(name.Str()) : nullptr;
  return value != nullptr ? *value : CValue();
}

CStatus Context::PutAttribute(const CString& name, const CValue& value) {
  host::CallbackContext* context = ContextOf(ref_);
  if (context == nullptr || host::IsRefused("Context::PutAttribute")) {
    return CStatus::Fail;
  }
  context->PutAttribute(name.Str(), value);
  return CStatus::OK;
}

namespace {

[[gnu::noinline]] CValue ReadInputValue(const CRef& ref, int index) {
  if (host::IsRefused("OperatorContext::GetInputValue")) {
    return CValue();
  }
  host::Operator* op = OperatorOf(ref);
  if (op == nullptr || index < 0 || index >= op->InputCount()) {
    return CValue();
  }
  return CValue(host::RefTo(op->InputHandle(index)));
}

[[gnu::noinline]] CValue ReadOwnParameterValue(const CRef& ref, const CString& name) {
  if (host::IsRefused("OperatorContext::GetParameterValue")) {
    return CValue();
  }
  host::Operator* op = OperatorOf(ref);
  const host::Parameter* parameter =
      op != nullptr ? host::ReadParameter(op->Parameters(), name) : nullptr;
  return parameter != nullptr ? parameter->Value() : CValue();
}

}  // namespace

// Every input belongs to one group: the index counts all inputs in the order they were added,
// whatever group and instance the caller names (ports are added with group -1, read with 0).
// With no call refused the read is answered here; a refusal takes the full path.
CValue OperatorContext::GetInputValue(int index, int /*group*/, int /*instance*/) const {
  if (const host::Operator* op = host::SteadyOperatorOf(ref_)) {
    if (index < 0 || index >= op->InputCount()) {
      return CValue();
    }
    return CValue(host::RefTo(op->InputHandle(index)));
  }
  return ReadInputValue(ref_, index);
}

// A read that its Update's read plan resolved before is answered here; any other takes the full
// path.
CValue OperatorContext::GetParameterValue(const CString& name) const {
  if (const host::Operator* op = host::SteadyOperatorOf(ref_)) {
    if (host::ReadPlan* plan = host::SteadyPlan()) {
      if (const host::Parameter* parameter = plan->Hit(op->Parameters(), name)) {
        return parameter->Value();
      }
    }
  }
  return ReadOwnParameterValue(ref_, name);
}

CValue OperatorContext::GetOutputTarget() const {
  if (const host::Operator* op = host::SteadyOperatorOf(ref_)) {
    const host::Port* output = op->OutputPort();
    return output != nullptr ? CValue(host::RefTo(output->TargetHandle())) : CValue();
  }
  if (host::IsRefused("OperatorContext::GetOutputTarget")) {
    return CValue();
  }
  host::Operator* op = OperatorOf(ref_);
  if (op == nullptr || op->OutputPort() == nullptr) {
    return CValue();
  }
  return CValue(host::RefTo(op->OutputTarget()));
}

}  // namespace XSI
