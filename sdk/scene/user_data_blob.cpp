#include "sdk/scene/user_data_blob.h"

#include "host/scene/scene.h"
#include "host/sdk_access.h"

namespace XSI {

CStatus UserDataBlob::GetValue(const unsigned char*& buffer, unsigned int& size) const {
  // Cleared before any check, so a caller that ignores a failure sees null and 0, not stale
  // values.
  buffer = nullptr;
  size = 0;
  const auto* blob = host::ItemAs<host::Blob>(ref_, host::ItemKind::kBlob);
  if (blob == nullptr || host::IsRefused("UserDataBlob::GetValue")) {
    return CStatus::Fail;
  }
  if (!blob->IsEmpty()) {
    buffer = blob->Bytes().data();
    size = static_cast<unsigned int>(blob->Bytes().size());
  }
  return CStatus::OK;
}

// A null buffer with a nonzero size is refused rather than read; a size of 0 empties the blob.
CStatus UserDataBlob::PutValue(const unsigned char* buffer, unsigned int size) {
  auto* blob = host::ItemAs<host::Blob>(ref_, host::ItemKind::kBlob);
  host::Host* current = blob != nullptr ? host::HostAllowing("UserDataBlob::PutValue") : nullptr;
  if (current == nullptr) {
    return CStatus::Fail;
  }
  if (buffer == nullptr && size != 0) {
    return CStatus::InvalidArgument;
  }
  blob->SetBytes(buffer, size);
  current->RecordBlobWrite(*blob);
  return CStatus::OK;
}

}  // namespace XSI
