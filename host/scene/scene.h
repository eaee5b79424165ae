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
#include <unordered_map>
#include <vector>

#include "host/curves/nurbs_curve.h"
#include "host/scene/item.h"
#include "host/scene/name_key.h"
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
  // How many of a plug-in's PutTransform calls on this state went through, whether or not the
  // host keeps them in its observations: a reader sees whether it was written by comparing counts.
  std::uint64_t WriteCount() const { return writeCount_; }
  void CountWrite() { ++writeCount_; }

 private:
  XSI::MATH::CTransformation transform_;
  std::uint64_t writeCount_ = 0;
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
  // Curve `index` (0 to CurveCount() - 1), or null. Inline: every curve list read asks for it.
  CurveItem* Curve(int index) const {
    if (index < 0 || index >= CurveCount()) {
      return nullptr;
    }
    return curves_[static_cast<std::size_t>(index)].get();
  }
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
// reference to that curve. A parameter is renamed only through its list (ParameterList::Rename),
// which keys it by its name.
class Parameter : public Item {
 public:
  Parameter(Item* owner, std::string name, XSI::CValue value);
  Parameter(Item* owner, std::string name, FCurve curve);
  ~Parameter() override;

  bool IsFCurve() const { return fcurve_ != nullptr; }
  // The value; for a function-curve parameter a reference to its FCurveItem.
  const XSI::CValue& Value() const { return value_; }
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
  friend class ParameterList;
  // For a function-curve parameter, the reference to its curve, made once.
  XSI::CValue value_;
  std::unique_ptr<FCurveItem> fcurve_;
  mutable bool read_ = false;
};

// The parameters of a property set or of an operator, in creation order. Each is keyed by its
// name (NameKey), made when the parameter is made, so that a lookup compares keys, not text.
class ParameterList {
 public:
  ParameterList();
  ~ParameterList();
  // A list moved from is empty.
  ParameterList(ParameterList&& other) noexcept;
  ParameterList& operator=(ParameterList&& other) noexcept;

  // Adds a parameter; a name already present is replaced in place (its old references go stale).
  Parameter& Add(Item* owner, const std::string& name, XSI::CValue value);
  Parameter& AddFCurve(Item* owner, const std::string& name, FCurve curve);
  // The parameter of that name, or null.
  Parameter* Find(std::string_view name) const { return Find(KeyOf(name), name); }
  // As Find, with the name's key already made.
  Parameter* Find(const NameKey& key, std::string_view name) const;
  // The parameter at `index` when it is called `name`, a short text, else null.
  const Parameter* AtIfNamed(std::uint32_t index, const XSI::CString& name) const {
    return index < keys_.size() && IsShortNameWithKey(keys_[index], name) ? parameters_[index].get()
                                                                          : nullptr;
  }
  // The place of `parameter` in the list, or -1.
  std::ptrdiff_t IndexOf(const Parameter* parameter) const;
  // Removes the parameter of that name (its references go stale); false when there is none.
  bool Remove(std::string_view name);
  // Renames the parameter `from` to `to`; false, changing nothing, when there is no `from` or
  // `to` is taken by another parameter. References to the parameter stay valid.
  bool Rename(std::string_view from, const std::string& to);
  const std::vector<std::unique_ptr<Parameter>>& All() const { return parameters_; }

 private:
  static bool Matches(const NameKey& key, std::string_view name, const NameKey& candidateKey,
                      const Parameter& candidate) {
    return candidateKey == key && (key.IsExact() || candidate.Name() == name);
  }
  Parameter& Put(std::unique_ptr<Parameter> parameter);
  std::ptrdiff_t IndexOf(std::string_view name) const;

  std::vector<std::unique_ptr<Parameter>> parameters_;
  // keys_[i] is the key of parameters_[i]'s name.
  std::vector<NameKey> keys_;
  // Where the next lookup starts: callers read parameters in the order they were made, so the
  // one after the last found is usually the one asked for next. A hint only: checked by key.
  mutable std::size_t searchStart_ = 0;
};

// The parameter reads that the Updates of one operator type make, resolved where they are first
// made and kept: the k-th read of an Update is expected to be the k-th read of the Update before,
// of any operator of the type, and to find its parameter where that one found its own (every
// vertebra reads its own Percentage and the shared settings alike). A read's handle is the index
// of its parameter in the list, checked before use against the list as it is now: the key made
// when the parameter was made must be the key asked for. A read whose handle fails the check
// (another list, a list changed since, another name) is looked up in its list and its handle
// replaced; no handle is followed without the check, so none outlives its parameter.
class ReadPlan {
 public:
  // Called before each Update: the next read is the first.
  void Restart() { next_ = 0; }
  // The parameter of that name in `list`, or null.
  const Parameter* Find(const ParameterList& list, const XSI::CString& name) {
    const Parameter* parameter = Hit(list, name);
    return parameter != nullptr ? parameter : Resolve(list, KeyOf(name), name.View());
  }
  // The parameter where the read's handle says, when it is there and called `name`; else null and
  // nothing changed (Find then looks it up).
  const Parameter* Hit(const ParameterList& list, const XSI::CString& name) {
    if (next_ < handles_.size()) {
      const Parameter* parameter = list.AtIfNamed(handles_[next_], name);
      if (parameter != nullptr) {
        ++next_;
        return parameter;
      }
    }
    return nullptr;
  }
  // How many reads are kept (tests).
  std::size_t Size() const { return handles_.size(); }

 private:
  // Reads beyond this many in one Update are looked up every time.
  static constexpr std::size_t kMaxReads = 1024;
  // The handle of a read that found no parameter: never a valid index.
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};

  const Parameter* Resolve(const ParameterList& list, const NameKey& key, std::string_view name);

  std::vector<std::uint32_t> handles_;
  std::size_t next_ = 0;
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
  // Removes or renames a parameter (ParameterList::Remove, ParameterList::Rename).
  bool RemoveParameter(std::string_view name) { return parameters_.Remove(name); }
  bool RenameParameter(std::string_view from, const std::string& to) {
    return parameters_.Rename(from, to);
  }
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
  // Destroys every operator of plug-in `pluginId`, in creation order, in one pass.
  void DestroyOperatorsOf(int pluginId);

 private:
  std::vector<std::unique_ptr<Object3D>> objects_;
  // The objects by name, each key viewing its object's own name (an object is never renamed), so
  // that finding one does not grow with the scene.
  std::unordered_map<std::string_view, Object3D*> objectsByName_;
  std::vector<std::unique_ptr<Operator>> operators_;
  std::uint64_t graphVersion_ = 0;
};

}  // namespace host
