#include "sdk/scene/ref.h"

#include "host/sdk_access.h"

namespace XSI {

CRef::CRef(host::Item* item) : item_(item), serial_(item != nullptr ? item->Serial() : 0) {}

CStatus CRef::Set(const CString& path) {
  if (host::IsRefused("CRef::Set")) {
    return CStatus::Fail;
  }
  host::Host* current = host::CurrentHost();
  host::Item* item = current != nullptr ? current->GetScene().Resolve(path.View()) : nullptr;
  item_ = item;
  serial_ = item != nullptr ? item->Serial() : 0;
  path_ = std::make_shared<const CString>(path);
  return item != nullptr ? CStatus::OK : CStatus::Fail;
}

bool CRef::IsValid() const {
  return host::IsLive(item_, serial_);
}

CString CRef::GetAsText() const {
  host::Item* item = GetItem();
  if (item != nullptr) {
    return CString(item->FullName());
  }
  return path_ != nullptr ? *path_ : CString();
}

host::Item* CRef::GetItem() const {
  return host::IsLive(item_, serial_) ? item_ : nullptr;
}

CRefArray::CRefArray(const std::vector<CRef>& refs) {
  for (const CRef& ref : refs) {
    Add(ref);
  }
}

}  // namespace XSI
