/*
 * Passes SDK calls for logging, operator creation and parameter definitions on to the current
 * host. Each call first looks that host up and ends in failure if there is none or if it refuses
 * the call; only then are the SDK strings and values handed over.
 */
#include "sdk/scene/application.h"

#include "host/sdk_access.h"

namespace XSI {

CStatus Application::LogMessage(const CString& message, int severity) const {
  host::Host* current = host::CurrentHost();
  // The null test has to come first, because Refused is called on the host itself.
  if (current == nullptr || current->Refused("Application::LogMessage")) {
    return CStatus::Fail;
  }
  current->AppendLog(message.Str(), severity);
  return CStatus::OK;
}

CRef Factory::CreateObject(const CString& type, CStatus* status) const {
  host::Host* current = host::CurrentHost();
  if (current == nullptr || current->Refused("Factory::CreateObject")) {
    host::ReportStatus(status, CStatus::Fail);
    return CRef();
  }
  host::Operator* op = current->CreateOperator(type.Str());
  // A null operator is reported as InvalidArgument, which a caller can tell from the Fail of an
  // absent or refusing host.
  host::ReportStatus(status, op != nullptr ? CStatus::OK : CStatus::InvalidArgument);
  return CRef(op);
}

CRef Factory::CreateParamDef(const CString& name, CValue::DataType type, int capabilities,
                             const CString& scriptName, const CString& description,
                             const CValue& defaultValue, const CValue& minValue,
                             const CValue& maxValue, const CValue& suggestedMin,
                             const CValue& suggestedMax, CStatus* status) const {
  host::Host* current = host::CurrentHost();
  if (current == nullptr || current->Refused("Factory::CreateParamDef")) {
    host::ReportStatus(status, CStatus::Fail);
    return CRef();
  }
  host::ParameterDefinition definition;
  definition.name = name.Str();
  definition.dataType = static_cast<int>(type);
  definition.capabilities = capabilities;
  definition.scriptName = scriptName.Str();
  definition.description = description.Str();
  definition.defaultValue = defaultValue;
  definition.minValue = minValue;
  definition.maxValue = maxValue;
  definition.suggestedMin = suggestedMin;
  definition.suggestedMax = suggestedMax;
  host::ReportStatus(status, CStatus::OK);
  // The reference is made from the object the host returns, not from the local definition, which
  // is moved from here and ends with this call.
  return CRef(&current->CreateParamDef(std::move(definition)));
}

}  // namespace XSI
