/*
 * Builds the test scene (a helix curve, a base, a target, a blob, a property set and the
 * vertebrae), wires it by running the plug-in's two commands, and computes separately what the
 * plug-in's operators are expected to give. BuildSpineScene comes first, since the command
 * arguments refer to items by the names it gives them; WireSpine also needs the plug-in loaded.
 * The expected values are read from the live scene at the time of the call, so they follow later
 * changes of settings. Results are turned into hex text so that they can be compared bit for bit.
 */
#include "tests/plugin/spine_rig.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/curves/point3.h"
#include "sdk/math/vector3.h"

namespace rig {

using XSI::CValue;
using XSI::CValueArray;
using XSI::MATH::CTransformation;
using XSI::MATH::CVector3;

namespace {

host::FCurve CurveThrough(std::vector<host::FCurveKey> keys) {
  host::FCurve curve;
  curve.SetKeys(std::move(keys));
  return curve;
}

// Angles, scaling and translation have the same type, so arguments in the wrong order still
// compile.
CTransformation Transform(CVector3 xyzAngles, CVector3 scaling, CVector3 translation) {
  CTransformation transform;
  transform.SetRotationFromXYZAngles(xyzAngles);
  transform.SetScaling(scaling);
  transform.SetTranslation(translation);
  return transform;
}

CVector3 VectorOf(const host::Point3& point) {
  return CVector3(point.x, point.y, point.z);
}

// Returns a reference into the scene, so a caller sees the curve's current points. The spine
// object must hold at least one curve.
const host::NurbsCurve& FirstCurve(const SpineScene& spine) {
  return spine.curve->CurvePrimitive()->Curve(0)->Curve();
}

// The name must be a parameter of the property set, as the lookup's result is used directly.
CValue SettingOf(const SpineScene& spine, const char* name) {
  return spine.settings->FindParameter(name)->Value();
}

// The name must belong to a parameter added with AddFCurveParameter, since its curve is evaluated
// here without a check.
double ProfileAt(const SpineScene& spine, const char* name, double x) {
  return spine.settings->FindParameter(name)->Curve()->Eval(x);
}

}  // namespace

// The profiles vary between 0 and 100, so a profile read at the wrong position can show in the
// results; a constant one would hide it. ScaleXZ, for instance, falls linearly from 1.0 to 0.6 and
// gives 0.8 at 50. The settings not set here keep the defaults of SpineSettings.
SpineSettings ShapedSettings() {
  using host::KeyInterpolation;
  SpineSettings settings;
  settings.ScaleY = CurveThrough({{0.0, 1.0, KeyInterpolation::kCubic},
                                  {50.0, 1.4, KeyInterpolation::kCubic},
                                  {100.0, 0.8, KeyInterpolation::kCubic}});
  settings.ScaleXZ = CurveThrough(
      {{0.0, 1.0, KeyInterpolation::kLinear}, {100.0, 0.6, KeyInterpolation::kLinear}});
  settings.ScaleAlongCurve = CurveThrough({{0.0, 1.0, KeyInterpolation::kCubic},
                                           {50.0, 0.7, KeyInterpolation::kCubic},
                                           {100.0, 1.2, KeyInterpolation::kCubic}});
  return settings;
}

host::NurbsCurve HelixCurve(double turns, double radius, double height) {
  // Eight control points per turn on the helix itself.
  const int segments = static_cast<int>(std::lround(turns * 8.0));
  std::vector<host::ControlPoint> points;
  for (int i = 0; i <= segments; ++i) {
    // The cast keeps the division from being an integer one: point 4 of 16 gets 0.25, where
    // integers would give 0.
    const double share = static_cast<double>(i) / segments;
    const double angle = share * turns * 2.0 * 3.141592653589793;
    points.push_back({{radius * std::cos(angle), share * height, radius * std::sin(angle)}, 1.0});
  }
  return *host::NurbsCurve::CreateOpenUniform(std::move(points), 3).curve;
}

SpineScene BuildSpineScene(host::Scene& scene, int vertebraCount, const SpineSettings& settings) {
  SpineScene spine;
  spine.curve = scene.AddCurveObject("spine", {HelixCurve(2.0, 3.0, 12.0)});
  // The curve is rotated and scaled differently on each axis, so its own space and world space
  // differ, and mixing them up changes the results.
  spine.curve->SetGlobalTransform(
      Transform(CVector3(0.2, -0.35, 0.15), CVector3(1.25, 0.9, 1.1), CVector3(1.0, 2.0, -3.0)));
  spine.base = scene.AddObject("base");
  spine.base->SetGlobalTransform(
      Transform(CVector3(0.1, 0.4, -0.2), CVector3(1.0, 1.0, 1.0), CVector3(1.0, 2.0, -3.0)));
  spine.target = scene.AddObject("target");
  spine.target->SetGlobalTransform(
      Transform(CVector3(0.5, 1.2, -0.3), CVector3(1.0, 1.0, 1.0), CVector3(0.0, 14.0, 0.0)));

  // The names of this object, its blob and its property set make up the paths "rig.SplineBlob" and
  // "rig.SpineProperties" in the command arguments; renaming one here means changing it there.
  host::Object3D* holder = scene.AddObject("rig");
  spine.blob = holder->AddBlob("SplineBlob");
  spine.settings = holder->AddPropertySet("SpineProperties");
  host::PropertySet& p = *spine.settings;
  p.AddParameter("Scale", CValue(settings.Scale));
  p.AddParameter("Y_Weight", CValue(settings.Y_Weight));
  p.AddParameter("XZ_Weight", CValue(settings.XZ_Weight));
  p.AddFCurveParameter("ScaleY", settings.ScaleY);
  p.AddFCurveParameter("ScaleXZ", settings.ScaleXZ);
  p.AddParameter("AutomaticTwist", CValue(settings.AutomaticTwist));
  p.AddParameter("ManualTwist", CValue(settings.ManualTwist));
  p.AddParameter("IDControled", CValue(settings.IDControled));
  p.AddParameter("DoScaleAlongCurve", CValue(settings.DoScaleAlongCurve));
  p.AddParameter("VertebraScale", CValue(settings.VertebraScale));
  // A VertebraCount of 0 in the settings stands for the number of vertebrae built here. Another
  // value is passed on as it is, so a test can give a count that differs from the scene's.
  p.AddParameter("VertebraCount",
                 CValue(settings.VertebraCount == 0 ? vertebraCount : settings.VertebraCount));
  p.AddFCurveParameter("ScaleAlongCurve", settings.ScaleAlongCurve);

  for (int i = 0; i < vertebraCount; ++i) {
    // Named vertebra0, vertebra1 and so on, matching the paths that VertebraCommandArguments puts
    // together from the index.
    spine.vertebrae.push_back(scene.AddObject("vertebra" + std::to_string(i)));
  }
  return spine;
}

// The order matters, as the command receives the values by position: first the blob the spline
// writes, then the items it reads.
CValueArray SplineCommandArguments() {
  return CValueArray({CValue("rig.SplineBlob"), CValue("spine.crvlist"),
                      CValue("spine.kine.global"), CValue("base.kine.global"),
                      CValue("target.kine.global"), CValue("rig.SpineProperties")});
}

// The vertebra's own global transform, which the operator writes, comes first. The inputs follow,
// with the blob as the third of them and the settings last.
CValueArray VertebraCommandArguments(int vertebra) {
  return CValueArray({CValue(("vertebra" + std::to_string(vertebra) + ".kine.global").c_str()),
                      CValue("spine.crvlist"), CValue("spine.kine.global"),
                      CValue("rig.SplineBlob"), CValue("rig.SpineProperties")});
}

host::Operator* ReturnedOperator(const host::CommandResult& result) {
  host::Item* item = static_cast<XSI::CRef>(result.returnValue).GetItem();
  // An empty reference and an item of another kind both give null, so a command that failed or did
  // not run can be told by its result. The kind is checked before the cast because static_cast
  // does not check it.
  if (item == nullptr || item->Kind() != host::ItemKind::kOperator) {
    return nullptr;
  }
  return static_cast<host::Operator*>(item);
}

// Spreads the vertebrae evenly from 0 to 100: of five, vertebra 1 gets 100 * 1 / 4 = 25 and
// vertebra 4 gets 100. Fewer than two would divide by zero or less, so they get 0.
float VertebraPercentage(int vertebra, int vertebraCount) {
  if (vertebraCount < 2) {
    return 0.0f;
  }
  return static_cast<float>(100.0 * vertebra / (vertebraCount - 1));
}

WiredSpine WireSpine(host::Host& host, const SpineScene& spine) {
  WiredSpine wired;
  wired.spline = ReturnedOperator(host.RunCommand("ApplyZelvarSpline", SplineCommandArguments()));
  const int count = static_cast<int>(spine.vertebrae.size());
  for (int i = 0; i < count; ++i) {
    host::Operator* op =
        ReturnedOperator(host.RunCommand("ApplyZelvarVertebra", VertebraCommandArguments(i)));
    if (op != nullptr) {
      op->SetParameterValue("Percentage", CValue(VertebraPercentage(i, count)));
      op->SetParameterValue("ID", CValue(i));
    }
    // A null operator is kept in the list as well, so that entry i still belongs to vertebra i.
    wired.vertebrae.push_back(op);
  }
  return wired;
}

// InitLength is a parameter because it belongs to the spline operator and not to the property set,
// where the other settings are read from.
spine::SplineSamples ExpectedSplineSamples(const SpineScene& spine, double InitLength,
                                           spine::Release release) {
  const host::NurbsCurve& curve = FirstCurve(spine);
  spine::SplineInputs inputs;
  inputs.curveLength = curve.GetLength();
  inputs.InitLength = InitLength;
  // The length above and the tangents below come from the curve in its own space, so the object's
  // rotation and scaling are handed over separately.
  inputs.curveRotation = spine.curve->GlobalTransform().GetRotationMatrix3();
  inputs.curveScaling = spine.curve->GlobalTransform().GetScaling();
  inputs.baseRotation = spine.base->GlobalTransform().GetRotationQuaternion();
  inputs.baseMatrix = spine.base->GlobalTransform().GetRotationMatrix3();
  inputs.targetRotation = spine.target->GlobalTransform().GetRotationQuaternion();
  inputs.Scale = static_cast<bool>(SettingOf(spine, "Scale"));
  inputs.Y_Weight = static_cast<double>(SettingOf(spine, "Y_Weight"));
  inputs.XZ_Weight = static_cast<double>(SettingOf(spine, "XZ_Weight"));
  inputs.AutomaticTwist = static_cast<bool>(SettingOf(spine, "AutomaticTwist"));
  inputs.ManualTwist = static_cast<double>(SettingOf(spine, "ManualTwist"));
  // The lambdas capture by reference, which holds because they are used only within the call
  // below, while curve and spine are alive.
  auto tangentAt = [&curve](double percentage) {
    return VectorOf(curve.EvaluatePositionFromPercentage(percentage).tangent);
  };
  auto scaleY = [&spine](double x) { return ProfileAt(spine, "ScaleY", x); };
  auto scaleXZ = [&spine](double x) { return ProfileAt(spine, "ScaleXZ", x); };
  return spine::ComputeSplineSamples(inputs, tangentAt, scaleY, scaleXZ, release);
}

// Percentage and ID are read from the given operator and the other settings from the shared
// property set. The table should come from the same scene state and release, or the result will
// not match an evaluation.
CTransformation ExpectedVertebraTransform(const SpineScene& spine,
                                          const host::Operator& vertebraOperator,
                                          const spine::SplineSampleTable& table,
                                          spine::Release release) {
  spine::VertebraSettings settings;
  settings.Percentage = static_cast<float>(vertebraOperator.FindParameter("Percentage")->Value());
  settings.ID = static_cast<int>(vertebraOperator.FindParameter("ID")->Value());
  settings.IDControled = static_cast<bool>(SettingOf(spine, "IDControled"));
  settings.DoScaleAlongCurve = static_cast<bool>(SettingOf(spine, "DoScaleAlongCurve"));
  settings.VertebraScale = static_cast<double>(SettingOf(spine, "VertebraScale"));
  settings.VertebraCount = static_cast<int>(SettingOf(spine, "VertebraCount"));
  const host::NurbsCurve& curve = FirstCurve(spine);
  auto pointAt = [&curve](double percentage) {
    return VectorOf(curve.EvaluatePositionFromPercentage(percentage).position);
  };
  auto scaleAlongCurve = [&spine](double x) { return ProfileAt(spine, "ScaleAlongCurve", x); };
  // The points from pointAt are in the curve's own space, so the curve object's matrix goes along
  // with them.
  return spine::PlaceVertebra(settings, pointAt, scaleAlongCurve,
                              spine.curve->GlobalTransform().GetMatrix4(), table, release);
}

std::string HexOf(double value) {
  std::uint64_t bits = 0;
  // Copies the bits unchanged, so 1.0 becomes 3ff0000000000000, and 0.0 and -0.0 give different
  // text although they compare equal. The buffer holds 16 digits and the terminating null.
  std::memcpy(&bits, &value, sizeof bits);
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
  return text;
}

std::string HexOf(const std::vector<unsigned char>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : bytes) {
    // High half first, so the byte 0xa5 becomes "a5". Bytes stay in memory order, so on a
    // little-endian machine a double inside the blob reads reversed compared with HexOf(double).
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

std::string HexOf(const CTransformation& transform) {
  const CVector3 s = transform.GetScaling();
  const XSI::MATH::CQuaternion r = transform.GetRotationQuaternion();
  const CVector3 t = transform.GetTranslation();
  // Ten numbers in a fixed order: scaling, rotation as x, y, z, w, then translation. Stored golden
  // results depend on this order.
  const double values[] = {s.GetX(), s.GetY(), s.GetZ(), r.GetX(), r.GetY(),
                           r.GetZ(), r.GetW(), t.GetX(), t.GetY(), t.GetZ()};
  std::string text;
  for (double value : values) {
    text += (text.empty() ? "" : " ") + HexOf(value);
  }
  return text;
}

}  // namespace rig
