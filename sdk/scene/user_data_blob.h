#pragma once
// User-data blobs: bytes that the host keeps in the scene for an operator.
#include "sdk/scene/base.h"

namespace XSI {

/// A blob of bytes that one operator writes and others read.
class UserDataBlob : public ProjectItem {
 public:
  UserDataBlob() = default;
  /// The facade of the item `ref` names; of no item when it names another kind.
  UserDataBlob(const CRef& ref) : ProjectItem(ref) {}  // NOLINT

  /// Points `buffer` at the blob's bytes and sets `size` to their count; an empty blob gives a
  /// null pointer and 0. The bytes stay valid until the blob is next written.
  CStatus GetValue(const unsigned char*& buffer, unsigned int& size) const;
  /// Replaces the blob's contents with a copy of `size` bytes from `buffer`.
  CStatus PutValue(const unsigned char* buffer, unsigned int size);
};

}  // namespace XSI
