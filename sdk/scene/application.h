#pragma once
// The host application: its log and its object factory.
#include "sdk/scene/ref.h"
#include "sdk/scene/status.h"
#include "sdk/scene/string.h"
#include "sdk/scene/value.h"

namespace XSI {

/// Creates operators by their registered name and parameter definitions for them.
class Factory {
 public:
  /// Creates an operator of a registered type; the host calls the plug-in's `<type>_Define` with
  /// the new operator as the context's source before it returns. An unknown type gives an
  /// unresolved reference and a failure in `status`.
  CRef CreateObject(const CString& type, CStatus* status = nullptr) const;

  /// A parameter definition, to be attached with CustomOperator::AddParameter. The values keep
  /// the types they are handed (an integer 5 stays an integer).
  CRef CreateParamDef(const CString& name, CValue::DataType type, int capabilities,
                      const CString& scriptName, const CString& description,
                      const CValue& defaultValue, const CValue& minValue, const CValue& maxValue,
                      const CValue& suggestedMin, const CValue& suggestedMax,
                      CStatus* status = nullptr) const;
};

/// The running host. A value with no state of its own: every instance speaks to the same host.
class Application {
 public:
  /// Appends a message to the host's log. `severity` is the host's severity code (16 is verbose
  /// information).
  CStatus LogMessage(const CString& message, int severity = 16) const;

  /// The host's object factory.
  Factory GetFactory() const { return Factory(); }
};

}  // namespace XSI
