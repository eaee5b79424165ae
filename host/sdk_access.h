#pragma once
// How the SDK facade reaches the host: the current host, the item behind a reference as the kind
// a facade expects, and refusals injected by tests.
#include <string_view>

#include "host/host.h"
#include "host/ref_access.h"
#include "host/scene/item.h"
#include "sdk/scene/ref.h"
#include "sdk/scene/status.h"

namespace host {

// The living item behind `ref`, or null.
inline Item* ItemOf(const XSI::CRef& ref) {
  return RefAccess::Get(ref);
}
// A reference to `item` (null gives an unresolved reference).
inline XSI::CRef RefTo(Item* item) {
  return RefAccess::Make(item);
}
// A reference to a handle's item, or an unresolved one when it has gone.
inline XSI::CRef RefTo(const ItemHandle& handle) {
  return RefAccess::Make(handle);
}

// The read plan of the Update running now when no call is refused: the case of every steady
// evaluation, in which a facade may take its short path (and on any other its full one).
inline ReadPlan* SteadyPlan() {
  return detail::steadyCall.plan;
}

// The operator of the callback running now when `ref` is that callback's own context and no call
// is refused, else null (the facade then takes its full path).
inline Operator* SteadyOperatorOf(const XSI::CRef& ref) {
  const detail::SteadyCall& steady = detail::steadyCall;
  return RefAccess::Serial(ref) == steady.contextSerial && steady.host != nullptr ? steady.op
                                                                                  : nullptr;
}

// The parameter called `name` in `list`, or null. Inside an Update the read goes through the
// operator's read plan (ReadPlan), which resolved it on an earlier Update; elsewhere the list is
// searched by the name's key.
inline const Parameter* ReadParameter(const ParameterList& list, const XSI::CString& name) {
  const Host* current = CurrentHost();
  ReadPlan* plan = current != nullptr ? current->ActivePlan() : nullptr;
  return plan != nullptr ? plan->Find(list, name) : list.Find(KeyOf(name), name.View());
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
  if (detail::steadyCall.host != nullptr) {
    return false;
  }
  Host* current = CurrentHost();
  return current != nullptr && current->Refused(call);
}

// The current host when it lets the SDK call `call` through; null when there is none or it refuses
// the call (recorded when so).
inline Host* HostAllowing(std::string_view call) {
  if (Host* steady = detail::steadyCall.host) {
    return steady;
  }
  Host* current = CurrentHost();
  return current != nullptr && !current->Refused(call) ? current : nullptr;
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
