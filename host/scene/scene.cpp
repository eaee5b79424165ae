#include "host/scene/scene.h"

#include <algorithm>

#include "host/curves/fcurve.h"
#include "host/scene/operator.h"

namespace host {
namespace {

constexpr const char* kKinematicsName = "kine";
constexpr const char* kGlobalName = "global";
constexpr const char* kCurveListName = "crvlist";

// Whether `name` can stand as one part of a dotted name.
bool IsPlainName(const std::string& name) {
  // A dot inside a name would make Resolve split the path in the wrong place.
  return !name.empty() && name.find('.') == std::string::npos;
}

// The first of `items` named `name`, or null.
template <typename Named>
Named* FindNamed(const std::vector<std::unique_ptr<Named>>& items, std::string_view name) {
  // Linear scan. The pointer returned outlives growth of the vector, because the vector holds
  // owning pointers and not the items themselves.
  for (const auto& item : items) {
    if (item->Name() == name) {
      return item.get();
    }
  }
  return nullptr;
}

}  // namespace

KinematicState::KinematicState(Item* object)
    : Item(ItemKind::kKinematicState, std::string(kKinematicsName) + "." + kGlobalName, object) {}

CurveItem::CurveItem(Item* primitive, std::string name, NurbsCurve curve)
    : Item(ItemKind::kCurve, std::move(name), primitive), curve_(std::move(curve)) {}

Primitive::Primitive(Item* object) : Item(ItemKind::kPrimitive, kCurveListName, object) {}

Primitive::~Primitive() = default;

CurveItem& Primitive::AddCurve(NurbsCurve curve) {
  // Named from the size before the append, so the first curve is "curve0" and the number equals
  // the curve's index.
  const std::string name = "curve" + std::to_string(curves_.size());
  curves_.push_back(std::make_unique<CurveItem>(this, name, std::move(curve)));
  return *curves_.back();
}

void Primitive::SetCurves(std::vector<NurbsCurve> curves) {
  // Emptying first also restarts the numbering in AddCurve at "curve0".
  curves_.clear();
  for (NurbsCurve& curve : curves) {
    AddCurve(std::move(curve));
  }
}

PropertySet::PropertySet(Item* object, std::string name)
    : Item(ItemKind::kPropertySet, std::move(name), object) {}

Parameter& PropertySet::AddParameter(const std::string& name, const XSI::CValue& value) {
  return parameters_.Add(this, name, value);
}

Parameter& PropertySet::AddFCurveParameter(const std::string& name, FCurve curve) {
  return parameters_.AddFCurve(this, name, std::move(curve));
}

bool PropertySet::SetValue(const std::string& name, const XSI::CValue& value) {
  Parameter* parameter = parameters_.Find(name);
  // Parameter::SetValue ignores function-curve parameters, so without this test the call would
  // report success having changed nothing.
  if (parameter == nullptr || parameter->IsFCurve()) {
    return false;
  }
  parameter->SetValue(value);
  return true;
}

Blob::Blob(Item* object, std::string name) : Item(ItemKind::kBlob, std::move(name), object) {}

void Blob::SetBytes(const unsigned char* data, std::size_t size) {
  if (data == nullptr || size == 0) {
    bytes_.clear();
    return;
  }
  // `data` must not point into bytes_ itself, since assign overwrites the storage it would be
  // reading.
  bytes_.assign(data, data + size);
}

Object3D::Object3D(std::string name)
    : Item(ItemKind::kObject, std::move(name)), kinematics_(this) {}

Object3D::~Object3D() = default;

Primitive& Object3D::MakeCurveObject() {
  if (!primitive_) {
    primitive_ = std::make_unique<Primitive>(this);
  }
  return *primitive_;
}

bool Object3D::ChildNameFree(const std::string& name) const {
  // Property sets and blobs share one set of names, because Resolve looks among property sets
  // first and would never reach a blob of the same name. "crvlist" is reserved even on an object
  // without a curve list, which may gain one later.
  return IsPlainName(name) && name != kKinematicsName && name != kCurveListName &&
         FindPropertySet(name) == nullptr && FindBlob(name) == nullptr;
}

PropertySet* Object3D::AddPropertySet(const std::string& name) {
  if (!ChildNameFree(name)) {
    return nullptr;
  }
  propertySets_.push_back(std::make_unique<PropertySet>(this, name));
  return propertySets_.back().get();
}

Blob* Object3D::AddBlob(const std::string& name) {
  if (!ChildNameFree(name)) {
    return nullptr;
  }
  blobs_.push_back(std::make_unique<Blob>(this, name));
  return blobs_.back().get();
}

PropertySet* Object3D::FindPropertySet(std::string_view name) const {
  return FindNamed(propertySets_, name);
}

Blob* Object3D::FindBlob(std::string_view name) const {
  return FindNamed(blobs_, name);
}

// Defined here, where Operator is a complete type; the header only forward-declares it, and the
// owning pointers need its destructor.
Scene::Scene() = default;

// Operators go first: their ports refer to objects.
Scene::~Scene() {
  operators_.clear();
}

Object3D* Scene::AddObject(const std::string& name) {
  if (!IsPlainName(name) || FindObject(name) != nullptr) {
    return nullptr;
  }
  objects_.push_back(std::make_unique<Object3D>(name));
  Object3D* object = objects_.back().get();
  objectsByName_.emplace(object->Name(), object);
  return object;
}

Object3D* Scene::AddCurveObject(const std::string& name, std::vector<NurbsCurve> curves) {
  Object3D* object = AddObject(name);
  // When the name is refused, the curves passed in are discarded.
  if (object != nullptr) {
    object->MakeCurveObject().SetCurves(std::move(curves));
  }
  return object;
}

Object3D* Scene::FindObject(std::string_view name) const {
  const auto found = objectsByName_.find(name);
  return found == objectsByName_.end() ? nullptr : found->second;
}

bool Scene::RemoveObject(const std::string& name) {
  const auto found = std::find_if(objects_.begin(), objects_.end(),
                                  [&](const auto& object) { return object->Name() == name; });
  if (found == objects_.end()) {
    return false;
  }
  objectsByName_.erase((*found)->Name());
  objects_.erase(found);
  MarkGraphChanged();
  return true;
}

Item* Scene::Resolve(std::string_view path) const {
  // Split into at most three parts: object, child, grandchild.
  const std::size_t firstDot = path.find('.');
  // Without a dot, substr takes the whole path. For "rig.SpineProperties.Length", firstDot is 3
  // and the object is "rig"; secondDot is then 15 within the rest, giving child "SpineProperties"
  // and parameter "Length".
  Object3D* object = FindObject(path.substr(0, firstDot));
  if (object == nullptr) {
    return nullptr;
  }
  if (firstDot == std::string_view::npos) {
    return object;
  }
  const std::string_view rest = path.substr(firstDot + 1);
  // Must come before the second split, which would take "kine.global" for a parameter of a
  // property set called "kine".
  if (rest == kKinematicsName || rest == std::string(kKinematicsName) + "." + kGlobalName) {
    return &object->Kinematics();
  }
  if (rest == kCurveListName) {
    return object->CurvePrimitive();
  }
  const std::size_t secondDot = rest.find('.');
  const std::string_view child = rest.substr(0, secondDot);
  if (secondDot == std::string_view::npos) {
    if (PropertySet* set = object->FindPropertySet(child)) {
      return set;
    }
    return object->FindBlob(child);
  }
  PropertySet* set = object->FindPropertySet(child);
  if (set == nullptr) {
    return nullptr;
  }
  // Everything after the second dot is the parameter name, further dots included: "a.b.c.d" looks
  // for "c.d" in set "b".
  return set->FindParameter(rest.substr(secondDot + 1));
}

// `op` must not be null, as it is dereferenced on return. The reference stays good while other
// operators are added.
Operator& Scene::AdoptOperator(std::unique_ptr<Operator> op) {
  operators_.push_back(std::move(op));
  MarkGraphChanged();
  return *operators_.back();
}

void Scene::DestroyOperator(const Operator& op) {
  // Matched by address, not by name. An operator this scene does not own is ignored and the
  // version stays put; after a match, `op` is dangling.
  const auto found = std::find_if(operators_.begin(), operators_.end(),
                                  [&](const auto& candidate) { return candidate.get() == &op; });
  if (found != operators_.end()) {
    operators_.erase(found);
    MarkGraphChanged();
  }
}

void Scene::DestroyOperatorsOf(int pluginId) {
  std::vector<std::unique_ptr<Operator>> kept;
  std::vector<std::unique_ptr<Operator>> doomed;
  kept.reserve(operators_.size());
  for (std::unique_ptr<Operator>& op : operators_) {
    (op->PluginId() == pluginId ? doomed : kept).push_back(std::move(op));
  }
  operators_ = std::move(kept);
  if (!doomed.empty()) {
    MarkGraphChanged();
  }
  for (std::unique_ptr<Operator>& op : doomed) {
    op.reset();
  }
}

}  // namespace host
