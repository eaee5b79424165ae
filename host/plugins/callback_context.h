#pragma once
// The context of one callback invocation: the item it is about and named attributes. A reference
// kept past the call goes stale: the context lives on the host's stack for the length of the
// call, or, for an operator's Update, is kept by the host from one Update to the next and takes a
// new serial (Item::Reissue) and empty attributes at the end of each (EndCall).
#include <string>
#include <utility>
#include <vector>

#include "host/ref_access.h"
#include "host/scene/item.h"
#include "sdk/scene/value.h"

namespace host {

class Operator;
class ReadPlan;

class CallbackContext : public Item {
 public:
  // `source` is what Context::GetSource gives (the new operator for Define, the command for a
  // command's Init and Execute); `op` is the operator of an Init, Update or Term call, or null.
  // `plan`, for an Update context, keeps the operator's parameter reads from one Update to the
  // next (ReadPlan); null for any other callback.
  CallbackContext(Item* source, Operator* op, ReadPlan* plan = nullptr);

  Item* Source() const { return source_; }
  Operator* GetOperator() const { return operator_; }
  ReadPlan* Plan() const { return plan_; }
  // The reference the callback is handed. Made when the context is made or renewed, not just
  // before the call: a reference written right before the callback reads it would make the read
  // wait for the write.
  XSI::CRef& Reference() { return reference_; }
  // Ends a call on a kept context: references to it made during the call go stale and its
  // attributes are forgotten, as if it had been destroyed.
  void EndCall() {
    Reissue();
    RefAccess::Point(reference_, *this);
    attributes_.clear();
  }
  // The attribute called `name`, or null.
  const XSI::CValue* Attribute(const std::string& name) const;
  void PutAttribute(const std::string& name, const XSI::CValue& value);

 private:
  Item* source_;
  Operator* operator_;
  ReadPlan* plan_;
  XSI::CRef reference_;
  std::vector<std::pair<std::string, XSI::CValue>> attributes_;
};

}  // namespace host
