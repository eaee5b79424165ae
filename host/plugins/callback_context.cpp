/*
 * Sets up a callback's context and keeps its attributes in a list searched from the front; a name
 * occurs once, as storing it again overwrites its value.
 */
#include "host/plugins/callback_context.h"

namespace host {

CallbackContext::CallbackContext(Item* source, Operator* op, ReadPlan* plan)
    : Item(ItemKind::kContext, "context"),
      source_(source),
      operator_(op),
      plan_(plan),
      reference_(this) {}

// The pointer leads into the list, so adding a new name or ending the call can invalidate it.
const XSI::CValue* CallbackContext::Attribute(const std::string& name) const {
  for (const auto& [key, value] : attributes_) {
    if (key == name) {
      return &value;
    }
  }
  return nullptr;
}

void CallbackContext::PutAttribute(const std::string& name, const XSI::CValue& value) {
  for (auto& [key, stored] : attributes_) {
    if (key == name) {
      stored = value;
      return;
    }
  }
  attributes_.emplace_back(name, value);
}

}  // namespace host
