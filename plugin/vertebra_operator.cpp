// The vertebra operator's evaluation: its place along the curve, the sample table from the blob,
// its global transform out.
#include <string>

#include "plugin/entry_points.h"
#include "plugin/host_codes.h"
#include "sdk/math/matrix4.h"
#include "sdk/math/transformation.h"
#include "sdk/math/vector3.h"
#include "sdk/scene/scene.h"
#include "spine/spline_sample_table.h"
#include "spine/vertebra.h"

using plugin::kCurrentTime;
using XSI::Application;
using XSI::CRef;
using XSI::CStatus;
using XSI::CString;
using XSI::CustomProperty;
using XSI::FCurve;
using XSI::KinematicState;
using XSI::NurbsCurve;
using XSI::NurbsCurveList;
using XSI::OperatorContext;
using XSI::Primitive;
using XSI::UserDataBlob;
using XSI::MATH::CMatrix4;
using XSI::MATH::CTransformation;
using XSI::MATH::CVector3;

XSI_PLUGIN_CALLBACK CStatus ZelvarVertebra_Update(CRef& in_ctxt) {
  const OperatorContext ctxt(in_ctxt);
  spine::VertebraSettings vertebra;
  const CustomProperty settings = CRef(ctxt.GetInputValue(3, 0, 0));
  vertebra.IDControled = static_cast<bool>(settings.GetParameterValue("IDControled", kCurrentTime));
  // The ID mode places the vertebra by its ID alone, the direct mode by its Percentage alone: only
  // the one the mode uses is read.
  if (vertebra.IDControled) {
    vertebra.ID = static_cast<int>(ctxt.GetParameterValue("ID"));
  } else {
    vertebra.Percentage = static_cast<float>(ctxt.GetParameterValue("Percentage"));
  }
  vertebra.DoScaleAlongCurve =
      static_cast<bool>(settings.GetParameterValue("DoScaleAlongCurve", kCurrentTime));
  vertebra.VertebraScale =
      static_cast<double>(settings.GetParameterValue("VertebraScale", kCurrentTime));
  vertebra.VertebraCount =
      static_cast<int>(settings.GetParameterValue("VertebraCount", kCurrentTime));
  const FCurve scaleAlongCurve = CRef(settings.GetParameterValue("ScaleAlongCurve", kCurrentTime));

  const Primitive curvePrimitive = CRef(ctxt.GetInputValue(0, 0, 0));
  const NurbsCurveList curveList = curvePrimitive.GetGeometry(kCurrentTime);
  const NurbsCurve curve = curveList.GetCurves()[0];

  const KinematicState curveState = CRef(ctxt.GetInputValue(1, 0, 0));
  const CMatrix4 curveMatrix = curveState.GetTransform(kCurrentTime).GetMatrix4();

  // The blob is tested before the placement: what comes before it only reads from the host, so
  // the order makes no difference to the result.
  const UserDataBlob blob = CRef(ctxt.GetInputValue(2, 0, 0));
  const unsigned char* bytes = nullptr;
  unsigned int size = 0;
  blob.GetValue(bytes, size);
  if (bytes == nullptr) {
    Application().LogMessage("NOT LINKED!", plugin::kLogSeverity);
    return CStatus(0);
  }
  // A blob shorter than a table would be read past its end: it counts as not linked. A longer one
  // is read for its first 1792 bytes.
  if (size < sizeof(spine::SplineSampleTable)) {
    const std::string message = "NOT LINKED! The blob holds " + std::to_string(size) +
                                " bytes; a spline sample table needs " +
                                std::to_string(sizeof(spine::SplineSampleTable)) + ".";
    Application().LogMessage(CString(message), plugin::kLogSeverity);
    return CStatus(0);
  }
  // The host keeps a blob's bytes in allocated storage, aligned for doubles; the table is read in
  // place.
  const auto& table = *reinterpret_cast<const spine::SplineSampleTable*>(bytes);

  auto curvePointAt = [&curve](double percentage) {
    CVector3 position, tangent, normal, binormal;
    curve.EvaluatePositionFromPercentage(percentage, position, tangent, normal, binormal);
    return position;
  };
  auto scaleAlongCurveAt = [&scaleAlongCurve](double abscissa) {
    return static_cast<double>(scaleAlongCurve.Eval(abscissa));
  };
  const CTransformation placed = spine::PlaceVertebra(vertebra, curvePointAt, scaleAlongCurveAt,
                                                      curveMatrix, table, plugin::kRelease);

  KinematicState output = CRef(ctxt.GetOutputTarget());
  output.PutTransform(placed, kCurrentTime);
  return CStatus(0);
}
