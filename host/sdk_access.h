#pragma once
// How the SDK facade reaches the host: the current host, the item behind a reference as the kind
// a facade expects, and refusals injected by tests.
#include <string_view>

#include "host/host.h"
#include "host/item.h"
#include "sdk/scene/ref.h"

namespace host {

// The living item behind `ref` as a `T`, or null when the reference is unresolved, stale or names
// an item of another kind.
template <typename T>
T* ItemAs(const XSI::CRef& ref, ItemKind kind) {
  Item* item = ref.GetItem();
  return item != nullptr && item->Kind() == kind ? static_cast<T*>(item) : nullptr;
}

// Whether the current host refuses the SDK call `call` ("UserDataBlob::PutValue"); recorded
// when so.
inline bool IsRefused(std::string_view call) {
  Host* current = CurrentHost();
  return current != nullptr && current->Refused(call);
}

}  // namespace host
