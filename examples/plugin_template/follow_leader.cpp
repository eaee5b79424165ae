// A plug-in of one command and one operator, built against the installed Zelvar SDK.
//
// The command ApplyFollowLeader ("follower.kine.global", "leader.kine.global") creates a
// FollowLeader operator that writes the follower's global transform: the leader's, raised by the
// operator's Height along world Y. The host binds every function below by its name.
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
using XSI::KinematicState;
using XSI::OperatorContext;
using XSI::Parameter;
using XSI::PluginRegistrar;
using XSI::MATH::CTransformation;
using XSI::MATH::CVector3;

namespace {

// The time argument of the host's calls that means "the frame being evaluated".
constexpr double kCurrentTime = 1.7976931348623157e308;

}  // namespace

// Called when the host loads the library: who the plug-in is and what it registers.
XSI_PLUGIN_CALLBACK CStatus XSILoadPlugin(PluginRegistrar& in_reg) {
  in_reg.PutAuthor("A plug-in author");
  in_reg.PutName("FollowLeaderPlugin");
  in_reg.PutVersion(1, 0);
  in_reg.RegisterOperator("FollowLeader");
  in_reg.RegisterCommand("ApplyFollowLeader", "ApplyFollowLeader");
  return CStatus(0);
}

XSI_PLUGIN_CALLBACK CStatus XSIUnloadPlugin(const PluginRegistrar& in_reg) {
  Application().LogMessage(in_reg.GetName() + " has been unloaded.");
  return CStatus(0);
}

// The command's arguments: the object written, then the object followed.
XSI_PLUGIN_CALLBACK CStatus ApplyFollowLeader_Init(CRef& in_ctxt) {
  Command command(Context(in_ctxt).GetSource());
  command.PutDescription("Create a FollowLeader operator");
  ArgumentArray arguments = command.GetArguments();
  arguments.Add("FollowerGlobalOut", CValue(CString()));
  arguments.Add("LeaderGlobalIn", CValue(CString()));
  return CStatus(0);
}

XSI_PLUGIN_CALLBACK CStatus ApplyFollowLeader_Execute(CRef& in_ctxt) {
  Context ctxt(in_ctxt);
  const CValueArray arguments = ctxt.GetAttribute("Arguments").GetArray();
  if (arguments.GetCount() != 2) {
    Application().LogMessage("ApplyFollowLeader takes the follower and the leader");
    return CStatus(CStatus::Fail);
  }
  CustomOperator op = Application().GetFactory().CreateObject("FollowLeader");
  CRef port;
  port.Set(arguments[0].GetAsText());
  op.AddOutputPort(port, CString(), -1, -1, 0);
  port.Set(arguments[1].GetAsText());
  op.AddInputPort(port, CString(), -1, -1, 0);
  op.Connect(4);
  ctxt.PutAttribute("ReturnValue", CValue(op.GetRef()));
  return CStatus(0);
}

// The operator's parameter: Height, a double from -100 to 100, 1 by default.
XSI_PLUGIN_CALLBACK CStatus FollowLeader_Define(CRef& in_ctxt) {
  CustomOperator op(Context(in_ctxt).GetSource());
  const CRef height = Application().GetFactory().CreateParamDef(
      "Height", CValue::siDouble, 5, CString(), CString(), CValue(1.0), CValue(-100.0),
      CValue(100.0), CValue(-100.0), CValue(100.0));
  Parameter parameter;
  op.AddParameter(height, parameter);
  op.PutAlwaysEvaluate(false);
  op.PutDebug(0);
  return CStatus(0);
}

XSI_PLUGIN_CALLBACK CStatus FollowLeader_Init(CRef&) {
  return CStatus(0);
}
XSI_PLUGIN_CALLBACK CStatus FollowLeader_Term(CRef&) {
  return CStatus(0);
}

// Each evaluation: the leader's transform, raised by Height, written to the follower.
XSI_PLUGIN_CALLBACK CStatus FollowLeader_Update(CRef& in_ctxt) {
  const OperatorContext ctxt(in_ctxt);
  const KinematicState leader = CRef(ctxt.GetInputValue(0));
  CTransformation transform = leader.GetTransform(kCurrentTime);
  const double height = ctxt.GetParameterValue("Height");
  const CVector3 at = transform.GetTranslation();
  transform.SetTranslation(CVector3(at.GetX(), at.GetY() + height, at.GetZ()));
  KinematicState follower = CRef(ctxt.GetOutputTarget());
  follower.PutTransform(transform, kCurrentTime);
  return CStatus(0);
}
