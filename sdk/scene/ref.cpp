#include "sdk/scene/ref.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "host/sdk_access.h"

namespace XSI {
namespace {

// Every text a reference was set from, kept for the life of the process so that references can
// point at it without owning it. It grows only with texts not seen before: the names of a scene.
// Never destroyed, so that a reference read during the process's exit still finds its text.
const CString* InternedPath(const CString& path) {
  static std::mutex mutex;
  static auto* paths = new std::unordered_map<std::string, std::unique_ptr<const CString>>();
  const std::lock_guard<std::mutex> lock(mutex);
  std::unique_ptr<const CString>& kept = (*paths)[path.Str()];
  if (kept == nullptr) {
    kept = std::make_unique<const CString>(path);
  }
  return kept.get();
}

}  // namespace

CRef::CRef(host::Item* item) : serial_(item != nullptr ? item->Serial() : 0) {}

CStatus CRef::Set(const CString& path) {
  if (host::IsRefused("CRef::Set")) {
    return CStatus::Fail;
  }
  host::Host* current = host::CurrentHost();
  host::Item* item = current != nullptr ? current->GetScene().Resolve(path.View()) : nullptr;
  serial_ = item != nullptr ? item->Serial() : 0;
  path_ = InternedPath(path);
  return item != nullptr ? CStatus::OK : CStatus::Fail;
}

bool CRef::IsValid() const {
  return host::LiveItem(serial_) != nullptr;
}

CString CRef::GetAsText() const {
  host::Item* item = GetItem();
  if (item != nullptr) {
    return CString(item->FullName());
  }
  return path_ != nullptr ? *path_ : CString();
}

host::Item* CRef::GetItem() const {
  return host::LiveItem(serial_);
}

CRefArray::CRefArray(const std::vector<CRef>& refs) {
  for (const CRef& ref : refs) {
    Add(ref);
  }
}

}  // namespace XSI
