// The two commands that create an operator and wire its ports to the scene objects their
// arguments name.
#include <string>

#include "plugin/entry_points.h"
#include "plugin/host_codes.h"
#include "sdk/scene/scene.h"

using XSI::Application;
using XSI::ArgumentArray;
using XSI::Command;
using XSI::Context;
using XSI::CRef;
using XSI::CStatus;
using XSI::CString;
using XSI::CustomOperator;
using XSI::CValue;
using XSI::CValueArray;

namespace {

// A command's arguments in port order: argument 0 is the output port, argument i input i - 1.
constexpr const char* kSplineArguments[] = {
    "SplineUserDataBlobOut", "SplineCurveGeoIn", "SplineGlobalIn",
    "BaseGlobalIn",          "TargetGlobalIn",   "SpinePropertiesIn",
};
constexpr const char* kVertebraArguments[] = {
    "VertebraGlobalOut", "SplineCurveGeoIn",  "SplineGlobalIn",
    "UserDataBlobIn",    "SpinePropertiesIn",
};

template <int Count>
CStatus DeclareCommand(CRef& in_ctxt, const char* description,
                       const char* const (&argumentNames)[Count]) {
  const Context ctxt(in_ctxt);
  Command command(ctxt.GetSource());
  command.PutDescription(description);
  // Flag 0x800000 cleared.
  command.SetFlag(0x800000, false);
  ArgumentArray arguments = command.GetArguments();
  for (int index = 0; index < Count; ++index) {
    arguments.Add(argumentNames[index], CValue(CString("Default value" + std::to_string(index))));
  }
  return CStatus(0);
}

// The object name that argument `index` holds. The host should supply one value per declared
// argument; a missing one reads as an empty name, which resolves to nothing, like any other name
// that names no object.
CString ObjectNameOf(const CValueArray& arguments, int index) {
  return index < arguments.GetCount() ? arguments[index].GetAsText() : CString();
}

template <int Count>
CStatus CreateAndWireOperator(CRef& in_ctxt, const char* operatorType, const char* logMessage,
                              const char* const (&)[Count]) {
  Context ctxt(in_ctxt);
  const CValueArray arguments = ctxt.GetAttribute("Arguments").GetArray();
  Application().LogMessage(logMessage, plugin::kLogSeverity);

  CustomOperator op = Application().GetFactory().CreateObject(operatorType);
  // Every port: an empty name, port group -1, group instance -1, flags 0.
  CRef target;
  target.Set(ObjectNameOf(arguments, 0));
  op.AddOutputPort(target, CString(), -1, -1, 0);
  for (int index = 1; index < Count; ++index) {
    target.Set(ObjectNameOf(arguments, index));
    op.AddInputPort(target, CString(), -1, -1, 0);
  }
  // Construction mode 4.
  op.Connect(4);
  ctxt.PutAttribute("ReturnValue", CValue(op.GetRef()));
  return CStatus(0);
}

}  // namespace

XSI_PLUGIN_CALLBACK CStatus ApplyZelvarSpline_Init(CRef& in_ctxt) {
  return DeclareCommand(in_ctxt, "Create an instance of ZelvarSpline operator", kSplineArguments);
}

XSI_PLUGIN_CALLBACK CStatus ApplyZelvarVertebra_Init(CRef& in_ctxt) {
  return DeclareCommand(in_ctxt, "Create an instance of ZelvarVertebra operator",
                        kVertebraArguments);
}

XSI_PLUGIN_CALLBACK CStatus ApplyZelvarSpline_Execute(CRef& in_ctxt) {
  return CreateAndWireOperator(in_ctxt, "ZelvarSpline", "ApplyZelvarSpline_Execute called",
                               kSplineArguments);
}

XSI_PLUGIN_CALLBACK CStatus ApplyZelvarVertebra_Execute(CRef& in_ctxt) {
  return CreateAndWireOperator(in_ctxt, "ZelvarVertebra", "ApplyZelvarVertebra_Execute called",
                               kVertebraArguments);
}
