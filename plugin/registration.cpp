// Registration of the plug-in and the operators' definitions: what the host meets first.
#include "plugin/entry_points.h"
#include "plugin/host_codes.h"
#include "sdk/scene/scene.h"

using XSI::Application;
using XSI::Context;
using XSI::CRef;
using XSI::CStatus;
using XSI::CString;
using XSI::CustomOperator;
using XSI::CValue;
using XSI::Factory;
using XSI::OperatorContext;
using XSI::Parameter;
using XSI::PluginRegistrar;

namespace {

// One parameter of an operator's own, declared with an empty script name and description.
void AddOperatorParameter(CustomOperator& op, const Factory& factory, const CString& name,
                          int dataType, const CValue& defaultValue, const CValue& minValue,
                          const CValue& maxValue, const CValue& suggestedMin,
                          const CValue& suggestedMax) {
  // Capabilities 5 for every parameter of both operators.
  const CRef definition =
      factory.CreateParamDef(name, static_cast<CValue::DataType>(dataType), 5, CString(), CString(),
                             defaultValue, minValue, maxValue, suggestedMin, suggestedMax);
  Parameter parameter;
  op.AddParameter(definition, parameter);
}

CStatus LogCalled(CRef& in_ctxt, const char* message) {
  const OperatorContext ctxt(in_ctxt);
  Application().LogMessage(message, plugin::kLogSeverity);
  return CStatus(0);
}

}  // namespace

XSI_PLUGIN_CALLBACK CStatus XSILoadPlugin(PluginRegistrar& in_reg) {
  // The author, e-mail and web address are settings of the build.
  in_reg.PutAuthor(ZELVAR_AUTHOR);
  in_reg.PutName("ZelvarPlugin");
  in_reg.PutEmail(ZELVAR_EMAIL);
  in_reg.PutURL(ZELVAR_URL);
  in_reg.PutHelp(ZELVAR_URL);
  in_reg.PutVersion(plugin::kVersionMajor, plugin::kVersionMinor);
  in_reg.RegisterOperator("ZelvarSpline");
  in_reg.RegisterOperator("ZelvarVertebra");
  in_reg.RegisterCommand("ApplyZelvarVertebra", "ApplyZelvarVertebra");
  in_reg.RegisterCommand("ApplyZelvarSpline", "ApplyZelvarSpline");
  return CStatus(0);
}

XSI_PLUGIN_CALLBACK CStatus XSIUnloadPlugin(const PluginRegistrar& in_reg) {
  const CString name = in_reg.GetName();
  Application().LogMessage(name + " has been unloaded.", plugin::kLogSeverity);
  return CStatus(0);
}

XSI_PLUGIN_CALLBACK CStatus ZelvarSpline_Define(CRef& in_ctxt) {
  const Context ctxt(in_ctxt);
  CustomOperator op(ctxt.GetSource());
  const Factory factory = Application().GetFactory();
  // Data type 5 (double). The default and the maxima go over as integers, the minima as doubles.
  AddOperatorParameter(op, factory, "InitLength", 5, CValue(5), CValue(0.001), CValue(400),
                       CValue(0.001), CValue(400));
  op.PutAlwaysEvaluate(false);
  op.PutDebug(1);
  return CStatus(0);
}

XSI_PLUGIN_CALLBACK CStatus ZelvarVertebra_Define(CRef& in_ctxt) {
  const Context ctxt(in_ctxt);
  CustomOperator op(ctxt.GetSource());
  const Factory factory = Application().GetFactory();
  // Data types 4 (float) and 3 (32-bit integer); every value goes over as an integer.
  AddOperatorParameter(op, factory, "Percentage", 4, CValue(0), CValue(0), CValue(100), CValue(0),
                       CValue(100));
  AddOperatorParameter(op, factory, "ID", 3, CValue(0), CValue(0), CValue(100), CValue(0),
                       CValue(100));
  op.PutAlwaysEvaluate(false);
  op.PutDebug(0);
  return CStatus(0);
}

XSI_PLUGIN_CALLBACK CStatus ZelvarSpline_Init(CRef& in_ctxt) {
  return LogCalled(in_ctxt, "ZelvarSpline_Init called");
}

XSI_PLUGIN_CALLBACK CStatus ZelvarSpline_Term(CRef& in_ctxt) {
  return LogCalled(in_ctxt, "ZelvarSpline_Term called");
}

XSI_PLUGIN_CALLBACK CStatus ZelvarVertebra_Init(CRef& in_ctxt) {
  return LogCalled(in_ctxt, "ZelvarVertebra_Init called");
}

XSI_PLUGIN_CALLBACK CStatus ZelvarVertebra_Term(CRef& in_ctxt) {
  return LogCalled(in_ctxt, "ZelvarVertebra_Term called");
}
