// The spline operator's evaluation: the curve, the transforms and the settings in, the sample
// table out into the user-data blob.
#include "plugin/entry_points.h"
#include "plugin/host_codes.h"
#include "sdk/math/transformation.h"
#include "sdk/math/vector3.h"
#include "sdk/scene/scene.h"
#include "spine/spline_samples.h"

using plugin::kCurrentTime;
using XSI::Application;
using XSI::CRef;
using XSI::CStatus;
using XSI::CustomProperty;
using XSI::CValue;
using XSI::FCurve;
using XSI::KinematicState;
using XSI::NurbsCurve;
using XSI::NurbsCurveList;
using XSI::OperatorContext;
using XSI::Primitive;
using XSI::UserDataBlob;
using XSI::MATH::CTransformation;
using XSI::MATH::CVector3;

// Pulls what the evaluation needs from the operator's input ports by index: 0 the curve primitive,
// 1 the curve's kinematic state, 2 the base, 3 the target, 4 the settings property. These indices
// must match the order in which the operator's inputs are connected. ComputeSplineSamples then
// works on the gathered values.
XSI_PLUGIN_CALLBACK CStatus ZelvarSpline_Update(CRef& in_ctxt) {
  const OperatorContext ctxt(in_ctxt);
  spine::SplineInputs inputs;

  const Primitive curvePrimitive = CRef(ctxt.GetInputValue(0, 0, 0));
  const NurbsCurveList curveList = curvePrimitive.GetGeometry(kCurrentTime);
  const NurbsCurve curve = curveList.GetCurves()[0];
  curve.GetLength(inputs.curveLength);

  const KinematicState curveState = CRef(ctxt.GetInputValue(1, 0, 0));
  const CTransformation curveTransform = curveState.GetTransform(kCurrentTime);
  inputs.curveRotation = curveTransform.GetRotationMatrix3();
  // Release 1.5 has no curve scaling input: it never asks the transform for its scaling.
  if (plugin::kRelease == spine::Release::V1_7) {
    inputs.curveScaling = curveTransform.GetScaling();
  }

  const KinematicState baseState = CRef(ctxt.GetInputValue(2, 0, 0));
  const CTransformation baseTransform = baseState.GetTransform(kCurrentTime);
  inputs.baseRotation = baseTransform.GetRotationQuaternion();
  inputs.baseMatrix = baseTransform.GetRotationMatrix3();

  const KinematicState targetState = CRef(ctxt.GetInputValue(3, 0, 0));
  inputs.targetRotation = targetState.GetTransform(kCurrentTime).GetRotationQuaternion();

  inputs.InitLength = static_cast<double>(ctxt.GetParameterValue("InitLength"));

  const CustomProperty settings = CRef(ctxt.GetInputValue(4, 0, 0));
  inputs.Scale = static_cast<bool>(settings.GetParameterValue("Scale", kCurrentTime));
  inputs.Y_Weight = static_cast<double>(settings.GetParameterValue("Y_Weight", kCurrentTime));
  inputs.XZ_Weight = static_cast<double>(settings.GetParameterValue("XZ_Weight", kCurrentTime));
  // The two profiles stay function curves instead of numbers: scaleYAt and scaleXZAt evaluate them
  // at whatever percentage the sampling asks for.
  const FCurve scaleY = CRef(settings.GetParameterValue("ScaleY", kCurrentTime));
  const FCurve scaleXZ = CRef(settings.GetParameterValue("ScaleXZ", kCurrentTime));
  inputs.AutomaticTwist =
      static_cast<bool>(settings.GetParameterValue("AutomaticTwist", kCurrentTime));
  inputs.ManualTwist = static_cast<double>(settings.GetParameterValue("ManualTwist", kCurrentTime));

  // The host call fills the position and the three direction vectors at once; only the tangent is
  // handed on. This callable and the two below capture by reference, so they must not be kept
  // beyond this call.
  auto tangentAt = [&curve](double percentage) {
    CVector3 position, tangent, normal, binormal;
    curve.EvaluatePositionFromPercentage(percentage, position, tangent, normal, binormal);
    return tangent;
  };
  auto scaleYAt = [&scaleY](double percentage) {
    return static_cast<double>(scaleY.Eval(percentage));
  };
  auto scaleXZAt = [&scaleXZ](double percentage) {
    return static_cast<double>(scaleXZ.Eval(percentage));
  };
  const spine::SplineSamples samples =
      spine::ComputeSplineSamples(inputs, tangentAt, scaleYAt, scaleXZAt, plugin::kRelease);

  // The optional is empty when the computation has no automatic twist to report, and then nothing
  // is logged.
  if (samples.automaticTwistDegrees) {
    // The host's own text of the double, and nothing else in the message.
    Application().LogMessage(CValue(*samples.automaticTwistDegrees).GetAsText(),
                             plugin::kLogSeverity);
  }

  UserDataBlob blob = CRef(ctxt.GetOutputTarget());
  // The table goes out as its plain memory image. ZelvarVertebra_Update reads the blob in place as
  // a spine::SplineSampleTable and counts one shorter than that struct as not linked, so the
  // layout written here and the one read there must change together.
  blob.PutValue(reinterpret_cast<const unsigned char*>(&samples.table), sizeof(samples.table));
  return CStatus(0);
}
