#include "capi/rig_pose.h"

#include <cmath>
#include <string_view>

#include "host/curves/fcurve.h"
#include "runner/checks/rig_checks.h"
#include "runner/scene/animated_value.h"
#include "runner/scene/setting_kinds.h"

namespace zelvar_capi {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr std::string_view kPointsPart = ".points[";

[[noreturn]] void Fail(PoseError::Kind kind, std::string message) {
  throw PoseError{kind, std::move(message)};
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// The object a transform pose names: "<object>", "<object>.kine" or "<object>.kine.global".
host::Object3D* ObjectNamed(host::Host& host, const std::string& name) {
  host::Item* item = host.GetScene().Resolve(name);
  if (item != nullptr && item->Kind() == host::ItemKind::kKinematicState) {
    item = item->Parent();
  }
  return item != nullptr && item->Kind() == host::ItemKind::kObject
             ? static_cast<host::Object3D*>(item)
             : nullptr;
}

// "<curve>.points[<index>]" split into the curve's name and the index; false for other names.
bool SplitPointName(const std::string& name, std::string& curve, int& index) {
  const std::size_t part = name.find(kPointsPart);
  if (part == std::string::npos || name.back() != ']') {
    return false;
  }
  const std::string digits =
      name.substr(part + kPointsPart.size(), name.size() - part - kPointsPart.size() - 1);
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  curve = name.substr(0, part);
  index = std::stoi(digits);
  return true;
}

host::CurveItem* CurveNamed(host::Host& host, const std::string& name) {
  host::Object3D* object = host.GetScene().FindObject(name);
  host::Primitive* primitive = object != nullptr ? object->CurvePrimitive() : nullptr;
  return primitive != nullptr ? primitive->Curve(0) : nullptr;
}

// The operator of "<operator>.<parameter>", with the parameter's name in `parameterName`, or
// null.
host::Operator* OperatorOf(host::Host& host, const std::string& name, std::string& parameterName) {
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) {
    return nullptr;
  }
  parameterName = name.substr(dot + 1);
  return host.FindOperator(name.substr(0, dot));
}

// The parameter "<owner>.<set>.<parameter>" or "<operator>.<parameter>", or null.
host::Parameter* ParameterNamed(host::Host& host, const std::string& name) {
  host::Item* item = host.GetScene().Resolve(name);
  if (item != nullptr && item->Kind() == host::ItemKind::kParameter) {
    return static_cast<host::Parameter*>(item);
  }
  std::string parameterName;
  host::Operator* op = OperatorOf(host, name, parameterName);
  return op != nullptr ? op->FindParameter(parameterName) : nullptr;
}

const char* TypeName(XSI::CValue::DataType type) {
  switch (type) {
    case XSI::CValue::siBool:
      return "a bool";
    case XSI::CValue::siInt2:
    case XSI::CValue::siInt4:
      return "an integer";
    case XSI::CValue::siFloat:
    case XSI::CValue::siDouble:
      return "a number";
    case XSI::CValue::siString:
      return "text";
    default:
      return "a value of another type";
  }
}

// `given` as a value of the parameter's own type, so that a pose never changes a parameter's type.
XSI::CValue TypedValue(const std::string& name, XSI::CValue::DataType type,
                       const GivenValue& given) {
  using Type = GivenValue::Type;
  const std::string expected = name + " is " + TypeName(type) + "; cannot set it to ";
  switch (type) {
    case XSI::CValue::siBool:
      if (given.type == Type::kBool) {
        return XSI::CValue(given.boolean);
      }
      break;
    case XSI::CValue::siInt2:
    case XSI::CValue::siInt4:
      if (given.type == Type::kInt) {
        if (given.integer < INT32_MIN || given.integer > INT32_MAX) {
          Fail(PoseError::Kind::kWrongValue,
               expected + std::to_string(given.integer) + ", which is beyond the integer range");
        }
        return XSI::CValue(static_cast<int>(given.integer));
      }
      // A whole number stands for the integer it equals (24.0 for 24).
      if (given.type == Type::kDouble && std::trunc(given.number) == given.number &&
          given.number >= INT32_MIN && given.number <= INT32_MAX) {
        return XSI::CValue(static_cast<int>(given.number));
      }
      break;
    case XSI::CValue::siFloat:
    case XSI::CValue::siDouble:
      if (given.type == Type::kDouble || given.type == Type::kInt) {
        const double number =
            given.type == Type::kInt ? static_cast<double>(given.integer) : given.number;
        if (!std::isfinite(number)) {
          Fail(PoseError::Kind::kWrongValue, expected + "a number that is not finite");
        }
        return type == XSI::CValue::siFloat ? XSI::CValue(static_cast<float>(number))
                                            : XSI::CValue(number);
      }
      break;
    case XSI::CValue::siString:
      if (given.type == Type::kText) {
        return XSI::CValue(XSI::CString(given.text));
      }
      break;
    default:
      break;
  }
  static const char* const kGiven[] = {"a bool", "an integer", "a number",
                                       "text",   "keys",       "a point"};
  Fail(PoseError::Kind::kWrongValue, expected + kGiven[static_cast<int>(given.type)] +
                                         (given.written.empty() ? "" : " " + given.written));
}

// `number` as a value of `type`, a numeric type.
XSI::CValue NumberOfType(double number, XSI::CValue::DataType type) {
  switch (type) {
    case XSI::CValue::siInt2:
    case XSI::CValue::siInt4:
      return XSI::CValue(static_cast<int>(number));
    case XSI::CValue::siFloat:
      return XSI::CValue(static_cast<float>(number));
    default:
      return XSI::CValue(number);
  }
}

// The type a property-set parameter takes: the kind the plug-in reads it as, for a setting it
// reads (an integer given for ManualTwist still takes any number), else the type it holds.
XSI::CValue::DataType SettingType(const host::Parameter& parameter) {
  const bool inSet =
      parameter.Parent() != nullptr && parameter.Parent()->Kind() == host::ItemKind::kPropertySet;
  const std::optional<runner::SettingKind> kind =
      inSet ? runner::PluginSettingKind(parameter.Name()) : std::nullopt;
  if (kind == runner::SettingKind::kBool) {
    return XSI::CValue::siBool;
  }
  if (kind == runner::SettingKind::kInt) {
    return XSI::CValue::siInt4;
  }
  if (kind == runner::SettingKind::kNumber) {
    return XSI::CValue::siDouble;
  }
  return parameter.Value().GetType();
}

std::vector<host::ControlPoint> WithPoint(const host::NurbsCurve& curve, int index,
                                          const Vector3& point) {
  std::vector<host::ControlPoint> points = curve.ControlPoints();
  points[static_cast<std::size_t>(index)].position = {point[0], point[1], point[2]};
  return points;
}

// The curve with control point `index` at `point`, made anew.
host::NurbsCurveResult CurveWithPoint(const host::NurbsCurve& curve, int index,
                                      const Vector3& point) {
  return host::NurbsCurve::Create(WithPoint(curve, index, point), curve.Degree(), curve.Knots());
}

bool PointsKeyed(const runner::SceneDescription& scene, const std::string& curveName) {
  for (const runner::CurveDescription& curve : scene.curves) {
    if (curve.name != curveName) {
      continue;
    }
    for (const runner::AnimatedVector3& point : curve.points) {
      for (const runner::AnimatedNumber& component : point) {
        if (component.IsAnimated()) {
          return true;
        }
      }
    }
  }
  return false;
}

}  // namespace

Pose MakeTransformPose(host::Host& host, const std::string& name, const TransformPose& transform) {
  if (ObjectNamed(host, name) == nullptr) {
    Fail(PoseError::Kind::kUnknownName, Quoted(name) + " is not an object of the scene");
  }
  if (transform.rotationDegrees && transform.quaternion) {
    Fail(PoseError::Kind::kWrongValue, "give a rotation or a quaternion, not both");
  }
  Pose pose;
  pose.target = name;
  pose.kind = PoseKind::kTransform;
  pose.transform = transform;
  return pose;
}

Pose MakeValuePose(host::Host& host, const runner::SceneDescription& scene, const std::string& name,
                   const GivenValue& value, const std::optional<Vector3>& point) {
  Pose pose;
  pose.target = name;
  std::string curveName;
  int index = 0;
  if (SplitPointName(name, curveName, index)) {
    host::CurveItem* curve = CurveNamed(host, curveName);
    if (curve == nullptr) {
      Fail(PoseError::Kind::kUnknownName,
           Quoted(name) + ": " + Quoted(curveName) + " is not a curve of the scene");
    }
    const std::size_t count = curve->Curve().ControlPoints().size();
    if (static_cast<std::size_t>(index) >= count) {
      Fail(PoseError::Kind::kIndexOutOfRange,
           Quoted(name) + ": the curve has " + std::to_string(count) + " control points");
    }
    if (!point) {
      Fail(PoseError::Kind::kWrongValue, Quoted(name) + " takes a point (x, y, z)");
    }
    const host::NurbsCurveResult made = CurveWithPoint(curve->Curve(), index, *point);
    if (!made.curve) {
      Fail(PoseError::Kind::kWrongValue,
           Quoted(name) + ": the curve cannot take the point: " + host::Describe(made.error));
    }
    pose.kind = PoseKind::kControlPoint;
    pose.pointIndex = index;
    pose.point = *point;
    pose.pointsKeyed = PointsKeyed(scene, curveName);
    return pose;
  }
  host::Parameter* parameter = ParameterNamed(host, name);
  if (parameter == nullptr && ObjectNamed(host, name) != nullptr) {
    Fail(PoseError::Kind::kWrongValue,
         name + " is an object: set its translation=, rotation=, quaternion= or scaling=");
  }
  if (parameter == nullptr) {
    Fail(PoseError::Kind::kUnknownName, Quoted(name) +
                                            " names no object, control point or "
                                            "parameter of the scene");
  }
  if (parameter->IsFCurve()) {
    if (value.type != GivenValue::Type::kKeys) {
      Fail(PoseError::Kind::kWrongValue,
           name + " is a function curve; set it to [percentage, value] keys");
    }
    pose.kind = PoseKind::kFunctionCurve;
    pose.keys = value.keys;
    return pose;
  }
  pose.kind = PoseKind::kValue;
  std::string parameterName;
  host::Operator* op = OperatorOf(host, name, parameterName);
  const host::ParameterDefinition* definition =
      op != nullptr && op->FindParameter(parameterName) == parameter
          ? op->DefinitionOf(parameterName)
          : nullptr;
  if (definition == nullptr) {
    pose.value = TypedValue(name, SettingType(*parameter), value);
    return pose;
  }
  // An operator parameter keeps the type it was defined with, whatever the value it holds now
  // (the host may hold a bound of another type).
  const auto type = static_cast<XSI::CValue::DataType>(definition->dataType);
  const XSI::CValue typed = TypedValue(name, type, value);
  pose.warning = runner::RangeWarning("set(\"" + name + "\", " + value.written + ")", *definition,
                                      parameterName, typed);
  const XSI::CValue used = host::ClampToRange(*definition, typed);
  pose.value = used == typed ? typed : NumberOfType(static_cast<double>(used), type);
  return pose;
}

bool IsControlPointName(const std::string& name) {
  std::string curve;
  int index = 0;
  return SplitPointName(name, curve, index);
}

void ApplyPose(host::Host& host, const Pose& pose) {
  switch (pose.kind) {
    case PoseKind::kTransform: {
      host::Object3D* object = ObjectNamed(host, pose.target);
      if (object == nullptr) {
        return;
      }
      using XSI::MATH::CVector3;
      const TransformPose& given = pose.transform;
      XSI::MATH::CTransformation transform = object->GlobalTransform();
      // In the order a scene file's transform is made: scaling, rotation, translation.
      if (given.scaling) {
        const Vector3& s = *given.scaling;
        transform.SetScaling(CVector3(s[0], s[1], s[2]));
      }
      if (given.quaternion) {
        const Quaternion& q = *given.quaternion;
        XSI::MATH::CQuaternion rotation(q[0], q[1], q[2], q[3]);
        rotation.Normalize();
        transform.SetRotationFromQuaternion(rotation);
      } else if (given.rotationDegrees) {
        const Vector3& r = *given.rotationDegrees;
        transform.SetRotationFromXYZAngles(
            CVector3(r[0] * kRadiansPerDegree, r[1] * kRadiansPerDegree, r[2] * kRadiansPerDegree));
      }
      if (given.translation) {
        const Vector3& t = *given.translation;
        transform.SetTranslation(CVector3(t[0], t[1], t[2]));
      }
      object->SetGlobalTransform(transform);
      return;
    }
    case PoseKind::kControlPoint: {
      std::string curveName;
      int index = 0;
      SplitPointName(pose.target, curveName, index);
      host::CurveItem* curve = CurveNamed(host, curveName);
      if (curve == nullptr) {
        return;
      }
      // The curve took the point when the pose was made; a refusal leaves the curve as it was.
      if (pose.pointsKeyed) {
        curve->Curve().SetControlPoints(WithPoint(curve->Curve(), index, pose.point));
      } else if (host::NurbsCurveResult made = CurveWithPoint(curve->Curve(), index, pose.point);
                 made.curve) {
        curve->Curve() = std::move(*made.curve);
      }
      return;
    }
    case PoseKind::kValue: {
      host::Item* item = host.GetScene().Resolve(pose.target);
      if (item != nullptr && item->Kind() == host::ItemKind::kParameter) {
        static_cast<host::Parameter*>(item)->SetValue(pose.value);
        return;
      }
      // An operator keeps its parameters within their defined range, as for the scene's values.
      std::string parameterName;
      if (host::Operator* op = OperatorOf(host, pose.target, parameterName)) {
        op->SetParameterValue(parameterName, pose.value);
      }
      return;
    }
    case PoseKind::kFunctionCurve: {
      host::Parameter* parameter = ParameterNamed(host, pose.target);
      if (parameter != nullptr && parameter->Curve() != nullptr) {
        // Profiles interpolate cubically, as the scene file's function curves do by default.
        *parameter->Curve() =
            runner::MakeFunctionCurve(pose.keys, runner::KeyInterpolation::kCubic);
      }
      return;
    }
  }
}

void KeepPose(std::vector<Pose>& poses, const Pose& pose) {
  for (Pose& kept : poses) {
    if (kept.target != pose.target || kept.kind != pose.kind) {
      continue;
    }
    if (pose.kind != PoseKind::kTransform) {
      kept = pose;
      return;
    }
    TransformPose& merged = kept.transform;
    const TransformPose& given = pose.transform;
    if (given.translation) {
      merged.translation = given.translation;
    }
    if (given.rotationDegrees) {
      merged.rotationDegrees = given.rotationDegrees;
      merged.quaternion.reset();
    }
    if (given.quaternion) {
      merged.quaternion = given.quaternion;
      merged.rotationDegrees.reset();
    }
    if (given.scaling) {
      merged.scaling = given.scaling;
    }
    return;
  }
  poses.push_back(pose);
}

bool NeedsEveryFrame(const Pose& pose) {
  if (pose.kind == PoseKind::kFunctionCurve) {
    return false;
  }
  // Setting a point rebuilds the curve's arc length: only worth it when keys move the points.
  return pose.kind != PoseKind::kControlPoint || pose.pointsKeyed;
}

std::vector<std::string> PosableNames(const host::Host& host,
                                      const runner::SceneDescription& scene) {
  std::vector<std::string> names;
  for (const auto& object : host.GetScene().Objects()) {
    names.push_back(object->Name());
    if (const host::Primitive* primitive = object->CurvePrimitive()) {
      if (const host::CurveItem* curve = primitive->Curve(0)) {
        for (std::size_t i = 0; i < curve->Curve().ControlPoints().size(); ++i) {
          names.push_back(object->Name() + std::string(kPointsPart) + std::to_string(i) + "]");
        }
      }
    }
  }
  for (const runner::PropertySetDescription& set : scene.propertySets) {
    for (const runner::NamedParameter& parameter : set.parameters) {
      names.push_back(set.owner + "." + set.name + "." + parameter.name);
    }
  }
  for (const auto& op : host.GetScene().Operators()) {
    for (const auto& parameter : op->Parameters().All()) {
      names.push_back(op->Name() + "." + parameter->Name());
    }
  }
  return names;
}

}  // namespace zelvar_capi
