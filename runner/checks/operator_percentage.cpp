#include "runner/checks/operator_percentage.h"

#include <limits>

#include "host/curves/fcurve.h"
#include "host/scene/scene.h"
#include "spine/vertebra.h"

namespace runner {

double OperatorPercentage(const host::Operator& op, spine::Release release) {
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  const host::Item* input = op.InputTarget(3);
  if (input == nullptr || input->Kind() != host::ItemKind::kPropertySet) {
    return kNone;
  }
  const auto& settings = static_cast<const host::PropertySet&>(*input);
  const host::Parameter* percentage = op.FindParameter("Percentage");
  const host::Parameter* id = op.FindParameter("ID");
  const host::Parameter* byId = settings.FindParameter("IDControled");
  const host::Parameter* scaled = settings.FindParameter("DoScaleAlongCurve");
  const host::Parameter* scale = settings.FindParameter("VertebraScale");
  const host::Parameter* count = settings.FindParameter("VertebraCount");
  const host::Parameter* profile = settings.FindParameter("ScaleAlongCurve");
  if (percentage == nullptr || id == nullptr || byId == nullptr || scaled == nullptr ||
      scale == nullptr || count == nullptr) {
    return kNone;
  }
  // The conversions are the vertebra operator's.
  spine::VertebraSettings vertebra;
  vertebra.Percentage = static_cast<float>(percentage->Value());
  vertebra.ID = static_cast<int>(id->Value());
  vertebra.IDControled = static_cast<bool>(byId->Value());
  vertebra.DoScaleAlongCurve = static_cast<bool>(scaled->Value());
  vertebra.VertebraScale = static_cast<double>(scale->Value());
  vertebra.VertebraCount = static_cast<int>(count->Value());
  const host::FCurve* curve = profile != nullptr ? profile->Curve() : nullptr;
  if (vertebra.DoScaleAlongCurve && curve == nullptr) {
    return kNone;
  }
  auto scaleAlongCurve = [curve](double abscissa) { return curve->Eval(abscissa); };
  return spine::FindVertebraPercentage(vertebra, scaleAlongCurve, release).percentage;
}

}  // namespace runner
