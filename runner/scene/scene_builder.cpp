#include "runner/scene/scene_builder.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "host/curves/nurbs_curve.h"
#include "runner/scene/animated_value.h"

namespace runner {
namespace {

// The control points at `frame`; `weights` is empty (all 1) or holds one weight per point.
std::vector<host::ControlPoint> ControlPointsAt(
    const std::vector<double>& weights, const std::vector<std::array<AnimatedValue, 3>>& points,
    double frame) {
  std::vector<host::ControlPoint> controlPoints;
  for (std::size_t i = 0; i < points.size(); ++i) {
    host::ControlPoint point;
    point.position = {points[i][0].At(frame), points[i][1].At(frame), points[i][2].At(frame)};
    point.weight = weights.empty() ? 1.0 : weights[i];
    controlPoints.push_back(point);
  }
  return controlPoints;
}

host::NurbsCurveResult MakeCurve(const CurveDescription& curve,
                                 std::vector<host::ControlPoint> controlPoints) {
  if (curve.knots.empty()) {
    return host::NurbsCurve::CreateOpenUniform(std::move(controlPoints), curve.degree);
  }
  return host::NurbsCurve::Create(std::move(controlPoints), curve.degree, curve.knots);
}

std::string FrameName(double frame) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", frame);
  return text;
}

// A warning of `label` at `frame` that may hold over the frames after it.
RigWarning HeldAt(double frame, const std::string& label, const std::string& finding) {
  return {label + ", frame " + FrameName(frame) + ": " + finding,
          HeldFinding{static_cast<int>(frame), 0.0, label, finding}};
}

// Whether a normalised quaternion is a rotation: finite and not zero (a blend of keys can pass
// through zero, where it has no direction).
bool IsRotation(const XSI::MATH::CQuaternion& q) {
  const double sum =
      q.GetX() * q.GetX() + q.GetY() * q.GetY() + q.GetZ() * q.GetZ() + q.GetW() * q.GetW();
  return std::isfinite(sum) && sum > 0.0;
}

// Sets the object's transform now and, when it is keyed, on every frame. A keyed quaternion
// that blends to no direction at a frame keeps the rotation the object had, with a warning.
void BindTransform(const TransformDescription& description, const std::string& label,
                   host::Object3D& object, double firstFrame, BuiltScene& built) {
  auto transform = std::make_shared<AnimatedTransform>(description);
  auto setAt = [transform, label, &object, warnings = built.animationWarnings](double frame) {
    XSI::MATH::CTransformation at = transform->At(frame);
    if (!IsRotation(at.GetRotationQuaternion())) {
      warnings->push_back(HeldAt(frame, label,
                                 "the keyed quaternion blends to one of no direction; the rotation "
                                 "stays as it was"));
      at.SetRotationFromQuaternion(object.GlobalTransform().GetRotationQuaternion());
    }
    object.SetGlobalTransform(at);
  };
  setAt(firstFrame);
  if (transform->IsAnimated()) {
    built.animation.push_back(setAt);
  }
}

std::string Label(const std::string& place, const std::string& name) {
  return place + " \"" + name + "\"";
}

std::string BuildCurve(const CurveDescription& curve, host::Scene& scene, double firstFrame,
                       BuiltScene& built) {
  using Point = std::array<AnimatedValue, 3>;
  auto points = std::make_shared<std::vector<Point>>();
  bool animated = false;
  for (const AnimatedVector3& point : curve.points) {
    points->push_back(
        Point{AnimatedValue(point[0]), AnimatedValue(point[1]), AnimatedValue(point[2])});
    animated = animated || point[0].IsAnimated() || point[1].IsAnimated() || point[2].IsAnimated();
  }
  host::NurbsCurveResult made =
      MakeCurve(curve, ControlPointsAt(curve.weights, *points, firstFrame));
  if (!made.curve) {
    return curve.place +
           ": the curve cannot be built: " + host::Describe(made.error, curve.knots, curve.degree);
  }
  std::vector<host::NurbsCurve> curves;
  curves.push_back(std::move(*made.curve));
  host::Object3D* object = scene.AddCurveObject(curve.name, std::move(curves));
  if (object == nullptr) {
    return curve.place + ": the host refused the curve object's name \"" + curve.name + "\"";
  }
  const std::string label = Label(curve.place, curve.name);
  BindTransform(curve.transform, label, *object, firstFrame, built);
  if (animated) {
    host::CurveItem* item = object->CurvePrimitive()->Curve(0);
    // The weights are copied: the description need not outlive the scene.
    built.animation.push_back([weights = curve.weights, points, item, label,
                               warnings = built.animationWarnings](double frame) {
      // Keys are finite, but their blend can overflow; the host then keeps the previous points.
      const host::NurbsCurveError error =
          item->Curve().SetControlPoints(ControlPointsAt(weights, *points, frame));
      if (error != host::NurbsCurveError::kNone) {
        warnings->push_back(HeldAt(frame, label,
                                   "the curve cannot take its keyed control points (" +
                                       std::string(host::Describe(error)) +
                                       "); it keeps its previous shape"));
      }
    });
  }
  return {};
}

void BuildParameter(const NamedParameter& parameter, host::PropertySet& set, double firstFrame,
                    BuiltScene& built) {
  if (parameter.value.type == ParameterType::kFunctionCurve) {
    const FunctionCurveDescription& curve = parameter.value.functionCurve;
    set.AddFCurveParameter(parameter.name, MakeFunctionCurve(curve.keys, curve.interpolation));
    return;
  }
  auto value = std::make_shared<AnimatedParameter>(parameter.value);
  set.AddParameter(parameter.name, value->At(firstFrame));
  if (value->IsAnimated()) {
    const std::string name = parameter.name;
    built.animation.push_back(
        [value, name, &set](double frame) { set.SetValue(name, value->At(frame)); });
  }
}

}  // namespace

BuiltScene BuildScene(const SceneDescription& description, host::Scene& scene, double firstFrame) {
  BuiltScene built;
  for (const CurveDescription& curve : description.curves) {
    built.error = BuildCurve(curve, scene, firstFrame, built);
    if (!built.error.empty()) {
      return built;
    }
  }
  for (const ObjectDescription& object : description.objects) {
    host::Object3D* added = scene.AddObject(object.name);
    if (added == nullptr) {
      built.error = object.place + ": the host refused the object's name \"" + object.name + "\"";
      return built;
    }
    BindTransform(object.transform, Label(object.place, object.name), *added, firstFrame, built);
  }
  for (const PropertySetDescription& set : description.propertySets) {
    host::Object3D* owner = scene.FindObject(set.owner);
    host::PropertySet* added = owner ? owner->AddPropertySet(set.name) : nullptr;
    if (added == nullptr) {
      built.error = set.place + ": the host refused the property set \"" + set.name + "\"";
      return built;
    }
    for (const NamedParameter& parameter : set.parameters) {
      BuildParameter(parameter, *added, firstFrame, built);
    }
  }
  for (const BlobDescription& blob : description.blobs) {
    host::Object3D* owner = scene.FindObject(blob.owner);
    host::Blob* added = owner ? owner->AddBlob(blob.name) : nullptr;
    if (added == nullptr) {
      built.error = blob.place + ": the host refused the blob \"" + blob.name + "\"";
      return built;
    }
    added->SetBytes(blob.bytes.data(), blob.bytes.size());
  }
  // The frame loop runs the setters of the first frame again, and warns then.
  built.animationWarnings->clear();
  return built;
}

}  // namespace runner
