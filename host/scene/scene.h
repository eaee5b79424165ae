#pragma once
// The scene: 3D objects with their global kinematic state, curve objects and their NURBS curve
// lists, property sets with typed parameters, user-data blobs, and the operators of the scene
// graph. Object names follow the dotted naming that CRef::Set resolves:
//
//   "obj"                    the object
//   "obj.kine.global"        its global kinematic state ("obj.kine" is the same state)
//   "obj.crvlist"            its curve list (curve objects only)
//   "obj.<PropertySetName>"  one of its property sets
//   "obj.<PropertySetName>.<ParameterName>"  a parameter of that property set
//   "obj.<BlobName>"         one of its user-data blobs
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/curves/nurbs_curve.h"
#include "host/scene/item.h"
#include "sdk/math/transformation.h"
#include "sdk/scene/value.h"

namespace host {

class FCurve;
class Operator;
class Scene;

// An object's global kinematic state: its transformation in world space.
class KinematicState : public Item {
 public:
  explicit KinematicState(Item* object);

  const XSI::MATH::CTransformation& Transform() const { return transform_; }
  void SetTransform(const XSI::MATH::CTransformation& transform) { transform_ = transform; }

 private:
  XSI::MATH::CTransformation transform_;
};

// One NURBS curve of a curve list.
class CurveItem : public Item {
 public:
  CurveItem(Item* primitive, std::string name, NurbsCurve curve);

  const NurbsCurve& Curve() const { return curve_; }
  // For changing control points (NurbsCurve::SetControlPoints).
  NurbsCurve& Curve() { return curve_; }

 private:
  NurbsCurve curve_;
};

// A curve object's primitive: its list of NURBS curves, in order ("obj.crvlist").
class Primitive : public Item {
 public:
  explicit Primitive(Item* object);
  ~Primitive() override;

  int CurveCount() const { return static_cast<int>(curves_.size()); }
  // Curve `index` (0 to CurveCount() - 1), or null.
  CurveItem* Curve(int index) const;
  // Appends a curve, named "curve<index>".
  CurveItem& AddCurve(NurbsCurve curve);
  // Replaces every curve; references to the old curves become stale.
  void SetCurves(std::vector<NurbsCurve> curves);

 private:
  std::vector<std::unique_ptr<CurveItem>> curves_;
};

// The function curve held by a function-curve parameter.
class FCurveItem : public Item {
 public:
  FCurveItem(Item* parameter, FCurve curve);
  ~FCurveItem() override;

  const FCurve& Curve() const { return *curve_; }
  FCurve& Curve() { return *curve_; }

 private:
  std::unique_ptr<FCurve> curve_;
};

// A typed parameter. A plain parameter holds a CValue that keeps the type it was given (an
// integer 5 stays an integer); a function-curve parameter holds an FCurve and its value is a
// reference to that curve.
class Parameter : public Item {
 public:
  Parameter(Item* owner, std::string name, XSI::CValue value);
  Parameter(Item* owner, std::string name, FCurve curve);
  ~Parameter() override;

  bool IsFCurve() const { return fcurve_ != nullptr; }
  // The value; for a function-curve parameter a reference to its FCurveItem.
  XSI::CValue Value() const;
  // Replaces a plain parameter's value (its type becomes the new value's); ignored by a
  // function-curve parameter, whose curve is changed through Curve().
  void SetValue(const XSI::CValue& value);
  // The function curve, or null for a plain parameter.
  FCurve* Curve() const;
  // Whether a plug-in has read the value through the SDK; a set's parameter that nothing reads
  // is usually a misspelt name.
  bool WasRead() const { return read_; }
  void MarkRead() const { read_ = true; }

 private:
  XSI::CValue value_;
  std::unique_ptr<FCurveItem> fcurve_;
  mutable bool read_ = false;
};

// The parameters of a property set or of an operator, in creation order.
class ParameterList {
 public:
  ParameterList();
  ~ParameterList();
  ParameterList(ParameterList&&) noexcept;
  ParameterList& operator=(ParameterList&&) noexcept;

  // Adds a parameter; a name already present is replaced in place (its old references go stale).
  Parameter& Add(Item* owner, const std::string& name, XSI::CValue value);
  Parameter& AddFCurve(Item* owner, const std::string& name, FCurve curve);
  // The parameter of that name, or null.
  Parameter* Find(std::string_view name) const;
  const std::vector<std::unique_ptr<Parameter>>& All() const { return parameters_; }

 private:
  // A name's length and first sixteen bytes (zero-padded): equal keys are equal names for names
  // of up to sixteen bytes, and comparing keys rules out almost every other name without reading
  // the parameter itself.
  struct NameKey {
    std::size_t length = 0;
    std::uint64_t prefix[2] = {0, 0};
    bool operator==(const NameKey& other) const {
      return length == other.length && prefix[0] == other.prefix[0] && prefix[1] == other.prefix[1];
    }
  };
  static NameKey KeyOf(std::string_view name);
  bool Matches(std::size_t index, const NameKey& key, std::string_view name) const;
  // The whole list, from the first hint on; kept apart so that the hinted path stays short.
  [[gnu::noinline]] Parameter* Search(const NameKey& key, std::string_view name) const;

  Parameter& Put(std::unique_ptr<Parameter> parameter);
  std::vector<std::unique_ptr<Parameter>> parameters_;
  // keys_[i] is the key of parameters_[i]'s name; parameters are never renamed.
  std::vector<NameKey> keys_;
  // Where the next search starts: callers read parameters in the same order every evaluation, so
  // the one after the last found is usually the one asked for next. Where several callers read
  // one list (the spline and each vertebra read the rig's settings), a caller's first read misses
  // that hint; `runStart_`, where the last search that missed it ended, is then usually right.
  // Both are hints only: each is checked against the name.
  mutable std::size_t searchStart_ = 0;
  mutable std::size_t runStart_ = 0;
};

// A property set of typed parameters attached to an object ("rig.SpineProperties").
class PropertySet : public Item {
 public:
  PropertySet(Item* object, std::string name);

  // Adds (or replaces) a plain parameter holding `value`, typed as given.
  Parameter& AddParameter(const std::string& name, const XSI::CValue& value);
  // Adds (or replaces) a function-curve parameter.
  Parameter& AddFCurveParameter(const std::string& name, FCurve curve);
  Parameter* FindParameter(std::string_view name) const { return parameters_.Find(name); }
  // Sets an existing plain parameter; false when there is none of that name.
  bool SetValue(const std::string& name, const XSI::CValue& value);
  const ParameterList& Parameters() const { return parameters_; }

 private:
  ParameterList parameters_;
};

// A user-data blob: bytes kept in the scene, owned by the blob. Empty until first written.
class Blob : public Item {
 public:
  Blob(Item* object, std::string name);

  const std::vector<unsigned char>& Bytes() const { return bytes_; }
  bool IsEmpty() const { return bytes_.empty(); }
  // Replaces the contents with a copy of `size` bytes at `data` (null or 0 empties the blob).
  void SetBytes(const unsigned char* data, std::size_t size);
  void Clear() { bytes_.clear(); }

 private:
  std::vector<unsigned char> bytes_;
};

// A 3D object: a global kinematic state, and optionally a curve list (a curve object), property
// sets and user-data blobs.
class Object3D : public Item {
 public:
  explicit Object3D(std::string name);
  ~Object3D() override;

  KinematicState& Kinematics() { return kinematics_; }
  const XSI::MATH::CTransformation& GlobalTransform() const { return kinematics_.Transform(); }
  void SetGlobalTransform(const XSI::MATH::CTransformation& transform) {
    kinematics_.SetTransform(transform);
  }

  // The curve list, or null for an object that is not a curve object.
  Primitive* CurvePrimitive() const { return primitive_.get(); }
  // Makes the object a curve object (keeping an existing curve list) and returns its curve list.
  Primitive& MakeCurveObject();

  // Adds a property set or a blob. Null (and nothing added) when the name is empty, holds a dot,
  // is "kine" or "crvlist", or is already taken by a property set or blob of this object.
  PropertySet* AddPropertySet(const std::string& name);
  Blob* AddBlob(const std::string& name);
  // This object's property set or blob of that name, or null.
  PropertySet* FindPropertySet(std::string_view name) const;
  Blob* FindBlob(std::string_view name) const;

 private:
  bool ChildNameFree(const std::string& name) const;

  KinematicState kinematics_;
  std::unique_ptr<Primitive> primitive_;
  std::vector<std::unique_ptr<PropertySet>> propertySets_;
  std::vector<std::unique_ptr<Blob>> blobs_;
};

// The objects of the scene and the operators that connect them. Owned by the Host; operators
// are created through Host::CreateOperator so that their type's Define callback runs.
class Scene {
 public:
  Scene();
  ~Scene();

  // Adds an object with the identity transform. Null (and nothing added) when the name is
  // empty, holds a dot or is taken.
  Object3D* AddObject(const std::string& name);
  // Adds a curve object holding `curves` in order (its curve list may be empty).
  Object3D* AddCurveObject(const std::string& name, std::vector<NurbsCurve> curves);
  // The object of that plain (undotted) name, or null.
  Object3D* FindObject(std::string_view name) const;
  // Removes an object; references to it and its parts become stale and operator ports connected
  // to them read as unconnected. False when there is no such object.
  bool RemoveObject(const std::string& name);
  const std::vector<std::unique_ptr<Object3D>>& Objects() const { return objects_; }

  // The item that a dotted name names, or null (see the top of this file).
  Item* Resolve(std::string_view path) const;

  // Operators in creation order.
  const std::vector<std::unique_ptr<Operator>>& Operators() const { return operators_; }
  // Counts changes to the graph (operators added, removed, ports changed, connections), so that
  // an evaluation order can be kept until the graph changes.
  std::uint64_t GraphVersion() const { return graphVersion_; }
  void MarkGraphChanged() { ++graphVersion_; }

  // Host-side: takes ownership of a new operator, or destroys one (the caller runs its Term
  // callback first).
  Operator& AdoptOperator(std::unique_ptr<Operator> op);
  void DestroyOperator(const Operator& op);

 private:
  std::vector<std::unique_ptr<Object3D>> objects_;
  std::vector<std::unique_ptr<Operator>> operators_;
  std::uint64_t graphVersion_ = 0;
};

}  // namespace host
