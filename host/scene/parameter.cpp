/*
 * Stores parameters in order and finds them by name, with a shortcut for callers that ask in a
 * steady order. parameters_ and keys_ run in parallel, and names stay unique because both kinds of
 * addition go through Put and Rename refuses a taken name. Find remembers where its last hit was,
 * while ReadPlan::Resolve records each result as an index into the list, by the position of the
 * read.
 */
#include <algorithm>
#include <cstring>

#include "host/curves/fcurve.h"
#include "host/scene/scene.h"
#include "host/sdk_access.h"

namespace host {

FCurveItem::FCurveItem(Item* parameter, FCurve curve)
    : Item(ItemKind::kFCurve, "fcurve", parameter),
      curve_(std::make_unique<FCurve>(std::move(curve))) {}

FCurveItem::~FCurveItem() = default;

Parameter::Parameter(Item* owner, std::string name, XSI::CValue value)
    : Item(ItemKind::kParameter, std::move(name), owner), value_(std::move(value)) {}

Parameter::Parameter(Item* owner, std::string name, FCurve curve)
    : Item(ItemKind::kParameter, std::move(name), owner),
      fcurve_(std::make_unique<FCurveItem>(this, std::move(curve))) {
  // Set in the body because the reference needs the finished curve item; the parameter's value is
  // then that reference.
  value_ = XSI::CValue(RefTo(fcurve_.get()));
}

Parameter::~Parameter() = default;

void Parameter::SetValue(const XSI::CValue& value) {
  // With a curve present the new value is dropped without notice, so value_ keeps referring to the
  // curve.
  if (!fcurve_) {
    value_ = value;
  }
}

FCurve* Parameter::Curve() const {
  return fcurve_ ? &fcurve_->Curve() : nullptr;
}

ParameterList::ParameterList() = default;
ParameterList::~ParameterList() = default;

ParameterList::ParameterList(ParameterList&& other) noexcept
    : parameters_(std::move(other.parameters_)), keys_(std::move(other.keys_)) {
  // The source is left as an empty list that can be filled again. The parameters themselves stay
  // at their addresses, since only the owning pointers move.
  other.parameters_.clear();
  other.keys_.clear();
  other.searchStart_ = 0;
}

ParameterList& ParameterList::operator=(ParameterList&& other) noexcept {
  if (this != &other) {
    parameters_ = std::move(other.parameters_);
    keys_ = std::move(other.keys_);
    searchStart_ = 0;
    other.parameters_.clear();
    other.keys_.clear();
    other.searchStart_ = 0;
  }
  return *this;
}

Parameter& ParameterList::Add(Item* owner, const std::string& name, XSI::CValue value) {
  return Put(std::make_unique<Parameter>(owner, name, std::move(value)));
}

Parameter& ParameterList::AddFCurve(Item* owner, const std::string& name, FCurve curve) {
  return Put(std::make_unique<Parameter>(owner, name, std::move(curve)));
}

Parameter* ParameterList::Find(const NameKey& key, std::string_view name) const {
  const std::size_t count = keys_.size();
  // Starts just after the last hit and wraps around. For A, B, C, D read in order, each Find
  // matches at its first comparison; asking for B after C tries D, A, then B. A miss looks at the
  // whole list and leaves searchStart_ alone.
  for (std::size_t index = searchStart_; index < count; ++index) {
    if (Matches(key, name, keys_[index], *parameters_[index])) {
      searchStart_ = index + 1;
      return parameters_[index].get();
    }
  }
  for (std::size_t index = 0; index < searchStart_ && index < count; ++index) {
    if (Matches(key, name, keys_[index], *parameters_[index])) {
      searchStart_ = index + 1;
      return parameters_[index].get();
    }
  }
  return nullptr;
}

// Scans from the front without moving searchStart_, so edits to the list do not disturb the order
// Find follows.
std::ptrdiff_t ParameterList::IndexOf(std::string_view name) const {
  const NameKey key = KeyOf(name);
  for (std::size_t index = 0; index < keys_.size(); ++index) {
    if (Matches(key, name, keys_[index], *parameters_[index])) {
      return static_cast<std::ptrdiff_t>(index);
    }
  }
  return -1;
}

bool ParameterList::Remove(std::string_view name) {
  const std::ptrdiff_t index = IndexOf(name);
  if (index < 0) {
    return false;
  }
  parameters_.erase(parameters_.begin() + index);
  keys_.erase(keys_.begin() + index);
  // Later entries have moved down by one, so the remembered place may no longer be the one after
  // the last hit.
  searchStart_ = 0;
  return true;
}

bool ParameterList::Rename(std::string_view from, const std::string& to) {
  const std::ptrdiff_t index = IndexOf(from);
  if (index < 0) {
    return false;
  }
  const std::ptrdiff_t taken = IndexOf(to);
  // Renaming a parameter to its own name is allowed; only another holder of `to` stops it.
  if (taken >= 0 && taken != index) {
    return false;
  }
  const auto at = static_cast<std::size_t>(index);
  parameters_[at]->Rename(to);
  // The key has to change with the name, or searches would go on comparing the old one.
  keys_[at] = KeyOf(to);
  return true;
}

Parameter& ParameterList::Put(std::unique_ptr<Parameter> parameter) {
  const std::ptrdiff_t index = IndexOf(parameter->Name());
  if (index >= 0) {
    std::unique_ptr<Parameter>& existing = parameters_[static_cast<std::size_t>(index)];
    // The replacement takes over the slot, so indices stay valid and the key, made from the same
    // name, needs no update. The former parameter is destroyed.
    existing = std::move(parameter);
    return *existing;
  }
  // The key is made first, while `parameter` still owns the object whose name it reads.
  keys_.push_back(KeyOf(parameter->Name()));
  parameters_.push_back(std::move(parameter));
  return *parameters_.back();
}

std::ptrdiff_t ParameterList::IndexOf(const Parameter* parameter) const {
  for (std::size_t index = 0; index < parameters_.size(); ++index) {
    if (parameters_[index].get() == parameter) {
      return static_cast<std::ptrdiff_t>(index);
    }
  }
  return -1;
}

const Parameter* ReadPlan::Resolve(const ParameterList& list, const NameKey& key,
                                   std::string_view name) {
  const Parameter* parameter = list.Find(key, name);
  const std::ptrdiff_t index = parameter != nullptr ? list.IndexOf(parameter) : -1;
  // A missing parameter is recorded too, as kNone, so that later reads keep their positions.
  const std::uint32_t handle = index >= 0 ? static_cast<std::uint32_t>(index) : kNone;
  if (next_ < handles_.size()) {
    // With two handles stored, next_ = 1 overwrites the second and next_ = 2 appends a third. At
    // kMaxReads nothing more is stored, yet next_ still advances and the parameter is returned as
    // usual.
    handles_[next_] = handle;
  } else if (handles_.size() < kMaxReads) {
    handles_.push_back(handle);
  }
  ++next_;
  return parameter;
}

}  // namespace host
