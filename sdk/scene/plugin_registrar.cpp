/*
 * Collects what a plug-in declares about itself in the host's PluginRegistration record. The
 * identity setters go through RecordFor, which checks the reference and the refusal and notes the
 * call before a field is written. The two Register methods take the same steps themselves, because
 * they need the registrar and not just its record. A refused call, or one on an invalid registrar,
 * is not noted and gives Fail or an empty PluginItem.
 */
#include "sdk/scene/plugin_registrar.h"

#include "host/plugins/registrar.h"
#include "host/sdk_access.h"

namespace XSI {
namespace {

// The registrar's record, with `call` noted in its call order; null when refused or invalid.
host::PluginRegistration* RecordFor(const CRef& ref, const char* call, const char* qualified) {
  auto* registrar = host::ItemAs<host::Registrar>(ref, host::ItemKind::kRegistrar);
  if (registrar == nullptr || host::IsRefused(qualified)) {
    return nullptr;
  }
  // Noted only after both checks: PutAuthor, a refused PutEmail and then PutURL leave PutAuthor,
  // PutURL in the list.
  registrar->Record().calls.emplace_back(call);
  return &registrar->Record();
}

// `field` selects the string member to fill, so the four text setters share one path. `call` is
// the short name that is recorded, `qualified` the one the refusal check uses.
CStatus PutText(const CRef& ref, const char* call, const char* qualified,
                std::string(host::PluginRegistration::*field), const CString& text) {
  host::PluginRegistration* record = RecordFor(ref, call, qualified);
  if (record == nullptr) {
    return CStatus::Fail;
  }
  (record->*field) = text.Str();
  return CStatus::OK;
}

}  // namespace

CStatus PluginRegistrar::PutAuthor(const CString& author) {
  return PutText(ref_, "PutAuthor", "PluginRegistrar::PutAuthor", &host::PluginRegistration::author,
                 author);
}

CStatus PluginRegistrar::PutEmail(const CString& email) {
  return PutText(ref_, "PutEmail", "PluginRegistrar::PutEmail", &host::PluginRegistration::email,
                 email);
}

CStatus PluginRegistrar::PutURL(const CString& url) {
  return PutText(ref_, "PutURL", "PluginRegistrar::PutURL", &host::PluginRegistration::url, url);
}

CStatus PluginRegistrar::PutHelp(const CString& help) {
  return PutText(ref_, "PutHelp", "PluginRegistrar::PutHelp", &host::PluginRegistration::help,
                 help);
}

CStatus PluginRegistrar::PutVersion(int major, int minor) {
  host::PluginRegistration* record = RecordFor(ref_, "PutVersion", "PluginRegistrar::PutVersion");
  if (record == nullptr) {
    return CStatus::Fail;
  }
  record->versionMajor = major;
  record->versionMinor = minor;
  return CStatus::OK;
}

PluginItem PluginRegistrar::RegisterOperator(const CString& name) {
  auto* registrar = host::ItemAs<host::Registrar>(ref_, host::ItemKind::kRegistrar);
  if (registrar == nullptr || host::IsRefused("PluginRegistrar::RegisterOperator")) {
    return PluginItem();
  }
  registrar->Record().calls.emplace_back("RegisterOperator");
  // An operator has no script name, so the third field stays empty; RegisterCommand fills it.
  return PluginItem(
      CRef(&registrar->Register({host::RegisteredKind::kOperator, name.Str(), std::string()})));
}

PluginItem PluginRegistrar::RegisterCommand(const CString& name, const CString& scriptName) {
  auto* registrar = host::ItemAs<host::Registrar>(ref_, host::ItemKind::kRegistrar);
  if (registrar == nullptr || host::IsRefused("PluginRegistrar::RegisterCommand")) {
    return PluginItem();
  }
  registrar->Record().calls.emplace_back("RegisterCommand");
  return PluginItem(
      CRef(&registrar->Register({host::RegisteredKind::kCommand, name.Str(), scriptName.Str()})));
}

}  // namespace XSI
