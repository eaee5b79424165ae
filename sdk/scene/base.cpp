#include "sdk/scene/base.h"

#include "host/plugins/registrar.h"
#include "host/scene/operator.h"
#include "host/scene/scene.h"
#include "host/sdk_access.h"

namespace XSI {

CString SIObject::GetName() const {
  if (host::IsRefused("SIObject::GetName")) {
    return CString();
  }
  host::Item* item = host::ItemOf(ref_);
  return item != nullptr ? CString(item->Name()) : CString();
}

CStatus SIObject::PutName(const CString& name) {
  if (host::IsRefused("SIObject::PutName")) {
    return CStatus::Fail;
  }
  host::Item* item = host::ItemOf(ref_);
  if (item == nullptr) {
    return CStatus::Fail;
  }
  // Only a registrar is renamed: scene items keep the names their references resolve by.
  auto* registrar = host::ItemAs<host::Registrar>(ref_, host::ItemKind::kRegistrar);
  if (registrar == nullptr) {
    return CStatus::AccessDenied;
  }
  registrar->Rename(name.Str());
  registrar->Record().name = name.Str();
  registrar->Record().calls.push_back("PutName");
  return CStatus::OK;
}

namespace {

const host::ParameterList* ParametersOf(host::Item& item) {
  if (item.Kind() == host::ItemKind::kPropertySet) {
    return &static_cast<host::PropertySet&>(item).Parameters();
  }
  if (item.Kind() == host::ItemKind::kOperator) {
    return &static_cast<host::Operator&>(item).Parameters();
  }
  return nullptr;
}

// ProjectItem::GetParameterValue in full: the refusal, the checks, the lookup.
[[gnu::noinline]] CValue ReadParameterValue(const CRef& ref, const CString& name) {
  if (host::IsRefused("ProjectItem::GetParameterValue")) {
    return CValue();
  }
  host::Item* item = host::ItemOf(ref);
  const host::ParameterList* list = item != nullptr ? ParametersOf(*item) : nullptr;
  if (list == nullptr) {
    return CValue();
  }
  const host::Parameter* parameter = host::ReadParameter(*list, name);
  // A set's reads are noted, so that the runner can name settings read but missing, and unread.
  if (item->Kind() == host::ItemKind::kPropertySet) {
    host::NoteSetParameterRead(*item, parameter, name.View());
  }
  return parameter != nullptr ? parameter->Value() : CValue();
}

}  // namespace

// Parameters hold one value for every frame, so the time argument selects nothing. A read that
// its Update's read plan resolved before is answered here; any other takes the full path.
CValue ProjectItem::GetParameterValue(const CString& name, double /*time*/) const {
  if (host::ReadPlan* plan = host::SteadyPlan()) {
    if (host::Item* item = host::ItemOf(ref_)) {
      if (const host::ParameterList* list = ParametersOf(*item)) {
        if (const host::Parameter* parameter = plan->Hit(*list, name)) {
          // A plan made on one set may answer for another of the same layout: each is marked.
          parameter->MarkRead();
          return parameter->Value();
        }
      }
    }
  }
  return ReadParameterValue(ref_, name);
}

CValue Parameter::GetValue(double /*time*/) const {
  if (host::IsRefused("Parameter::GetValue")) {
    return CValue();
  }
  const auto* parameter = host::ItemAs<host::Parameter>(ref_, host::ItemKind::kParameter);
  if (parameter == nullptr) {
    return CValue();
  }
  parameter->MarkRead();
  return parameter->Value();
}

}  // namespace XSI
