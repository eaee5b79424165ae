#pragma once
// The context of one callback invocation: the item it is about and named attributes. It lives on
// the host's stack for the length of the call, so a reference kept past the call goes stale.
#include <string>
#include <utility>
#include <vector>

#include "host/scene/item.h"
#include "sdk/scene/value.h"

namespace host {

class Operator;

class CallbackContext : public Item {
 public:
  // `source` is what Context::GetSource gives (the new operator for Define, the command for a
  // command's Init and Execute); `op` is the operator of an Init, Update or Term call, or null.
  CallbackContext(Item* source, Operator* op);

  Item* Source() const { return source_; }
  Operator* GetOperator() const { return operator_; }
  // The attribute called `name`, or null.
  const XSI::CValue* Attribute(const std::string& name) const;
  void PutAttribute(const std::string& name, const XSI::CValue& value);

 private:
  Item* source_;
  Operator* operator_;
  std::vector<std::pair<std::string, XSI::CValue>> attributes_;
};

}  // namespace host
