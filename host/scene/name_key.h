#pragma once
// A name as the host compares it: its length and its first 24 bytes, zero-padded, as four words.
// For a name of up to 24 bytes the key is the name itself, interned into a fixed size: two names
// are equal exactly when their keys are, and comparing them is four word compares, no string
// comparison. Longer names compare their keys first and then the rest of their bytes.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "sdk/scene/string.h"

namespace host {

struct NameKey {
  static constexpr std::size_t kExactBytes = 24;

  std::uint64_t size = 0;
  std::uint64_t words[3] = {0, 0, 0};

  bool operator==(const NameKey& other) const {
    return size == other.size && words[0] == other.words[0] && words[1] == other.words[1] &&
           words[2] == other.words[2];
  }
  bool operator!=(const NameKey& other) const { return !(*this == other); }
  // Whether equal keys mean equal names, with nothing more to compare.
  bool IsExact() const { return size <= kExactBytes; }
};

// The words are those a CString keeps (XSI::detail::TextWord), in memory order.
inline NameKey KeyOf(std::string_view name) {
  NameKey key;
  key.size = name.size();
  for (std::size_t i = 0; i < 3; ++i) {
    key.words[i] = XSI::detail::TextWord(name.data(), name.size(), 8 * i);
  }
  return key;
}

// A CString's key, read from its words (a short text is kept zero-padded, see CString).
struct StringAccess {
  static NameKey Key(const XSI::CString& text) {
    if (text.heap_ != nullptr) {
      return KeyOf(text.View());
    }
    NameKey key;
    key.size = text.size_;
    key.words[0] = text.inline_[0];
    key.words[1] = text.inline_[1];
    key.words[2] = text.inline_[2];
    return key;
  }
};

inline NameKey KeyOf(const XSI::CString& name) {
  return StringAccess::Key(name);
}
inline NameKey KeyOf(const std::string& name) {
  return KeyOf(std::string_view(name));
}
inline NameKey KeyOf(const char* name) {
  return KeyOf(std::string_view(name));
}

}  // namespace host
