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
      fcurve_(std::make_unique<FCurveItem>(this, std::move(curve))) {}

Parameter::~Parameter() = default;

XSI::CValue Parameter::Value() const {
  if (fcurve_) {
    return XSI::CValue(RefTo(fcurve_.get()));
  }
  return value_;
}

void Parameter::SetValue(const XSI::CValue& value) {
  if (!fcurve_) {
    value_ = value;
  }
}

FCurve* Parameter::Curve() const {
  return fcurve_ ? &fcurve_->Curve() : nullptr;
}

ParameterList::ParameterList() = default;
ParameterList::~ParameterList() = default;
ParameterList::ParameterList(ParameterList&&) noexcept = default;
ParameterList& ParameterList::operator=(ParameterList&&) noexcept = default;

Parameter& ParameterList::Add(Item* owner, const std::string& name, XSI::CValue value) {
  return Put(std::make_unique<Parameter>(owner, name, std::move(value)));
}

Parameter& ParameterList::AddFCurve(Item* owner, const std::string& name, FCurve curve) {
  return Put(std::make_unique<Parameter>(owner, name, std::move(curve)));
}

ParameterList::NameKey ParameterList::KeyOf(std::string_view name) {
  NameKey key;
  key.length = name.size();
  std::memcpy(&key.prefix, name.data(), std::min(name.size(), sizeof key.prefix));
  return key;
}

// Inline on the hinted path of Find.
inline bool ParameterList::Matches(std::size_t index, const NameKey& key,
                                   std::string_view name) const {
  return keys_[index] == key &&
         (name.size() <= sizeof key.prefix || parameters_[index]->Name() == name);
}

Parameter* ParameterList::Find(std::string_view name) const {
  const std::size_t count = keys_.size();
  const NameKey key = KeyOf(name);
  if (searchStart_ < count && Matches(searchStart_, key, name)) {
    return parameters_[searchStart_++].get();
  }
  if (runStart_ < count && Matches(runStart_, key, name)) {
    searchStart_ = runStart_ + 1;
    return parameters_[runStart_].get();
  }
  return Search(key, name);
}

Parameter* ParameterList::Search(const NameKey& key, std::string_view name) const {
  const std::size_t count = keys_.size();
  auto found = [&](std::size_t index) {
    runStart_ = index;
    searchStart_ = index + 1;
    return parameters_[index].get();
  };
  for (std::size_t index = searchStart_; index < count; ++index) {
    if (Matches(index, key, name)) {
      return found(index);
    }
  }
  for (std::size_t index = 0; index < searchStart_ && index < count; ++index) {
    if (Matches(index, key, name)) {
      return found(index);
    }
  }
  return nullptr;
}

Parameter& ParameterList::Put(std::unique_ptr<Parameter> parameter) {
  for (auto& existing : parameters_) {
    if (existing->Name() == parameter->Name()) {
      existing = std::move(parameter);
      return *existing;
    }
  }
  keys_.push_back(KeyOf(parameter->Name()));
  parameters_.push_back(std::move(parameter));
  return *parameters_.back();
}

}  // namespace host
