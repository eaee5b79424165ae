#include "sdk/scene/ref.h"

#include "host/sdk_access.h"

namespace XSI {

CRef::CRef(host::Item* item) : item_(item), serial_(item != nullptr ? item->Serial() : 0) {}

CStatus CRef::Set(const CString& path) {
  if (host::IsRefused("CRef::Set")) {
    return CStatus::Fail;
  }
  host::Host* current = host::CurrentHost();
  host::Item* item = current != nullptr ? current->GetScene().Resolve(path.Str()) : nullptr;
  item_ = item;
  serial_ = item != nullptr ? item->Serial() : 0;
  path_ = path;
  return item != nullptr ? CStatus::OK : CStatus::Fail;
}

bool CRef::IsValid() const {
  return host::IsLive(item_, serial_);
}

CString CRef::GetAsText() const {
  host::Item* item = GetItem();
  return item != nullptr ? CString(item->FullName()) : path_;
}

host::Item* CRef::GetItem() const {
  return host::IsLive(item_, serial_) ? item_ : nullptr;
}

CRef CRefArray::operator[](int index) const {
  if (index < 0 || index >= GetCount()) {
    return CRef();
  }
  return refs_[static_cast<std::size_t>(index)];
}

}  // namespace XSI
