#pragma once
// How the SDK facade reaches the host: the current host, the item behind a reference as the kind
// a facade expects, and refusals injected by tests.
#include <string_view>

#include "host/host.h"
#include "host/scene/item.h"
#include "sdk/scene/ref.h"
#include "sdk/scene/status.h"

namespace host {

// What CRef's out-of-line methods do, inline for the host library's own hot paths.
struct RefAccess {
  // The living item behind `ref`, or null (CRef::GetItem).
  static Item* Get(const XSI::CRef& ref) {
    return IsLive(ref.item_, ref.serial_) ? ref.item_ : nullptr;
  }
  // A reference to `item`, which may be null (CRef::CRef(host::Item*)).
  static XSI::CRef Make(Item* item) {
    XSI::CRef ref;
    ref.item_ = item;
    ref.serial_ = item != nullptr ? item->Serial() : 0;
    return ref;
  }
};

// The living item behind `ref`, or null.
inline Item* ItemOf(const XSI::CRef& ref) {
  return RefAccess::Get(ref);
}
// A reference to `item` (null gives an unresolved reference).
inline XSI::CRef RefTo(Item* item) {
  return RefAccess::Make(item);
}

// The living item behind `ref` as a `T`, or null when the reference is unresolved, stale or names
// an item of another kind.
template <typename T>
T* ItemAs(const XSI::CRef& ref, ItemKind kind) {
  Item* item = ItemOf(ref);
  return item != nullptr && item->Kind() == kind ? static_cast<T*>(item) : nullptr;
}

// Whether the current host refuses the SDK call `call` ("UserDataBlob::PutValue"); recorded
// when so.
inline bool IsRefused(std::string_view call) {
  Host* current = CurrentHost();
  return current != nullptr && current->Refused(call);
}

// Notes a plug-in's read of the parameter `name` of the property set `set`: `parameter` is what
// was found, null when the set lacks it (then the read is kept in the observations).
inline void NoteSetParameterRead(const Item& set, const Parameter* parameter,
                                 std::string_view name) {
  if (parameter != nullptr) {
    parameter->MarkRead();
  } else if (Host* current = CurrentHost()) {
    current->Observed().RecordMissingParameterRead(set.FullName(), name);
  }
}

// Stores `value` in a caller's optional status out-argument.
inline void ReportStatus(XSI::CStatus* status, XSI::CStatus value) {
  if (status != nullptr) {
    *status = value;
  }
}

}  // namespace host
