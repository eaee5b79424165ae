#pragma once
// A name as the host compares it: its length and its first 24 bytes, zero-padded, in machine
// words (three on a 64-bit machine, six on a 32-bit one), as a CString keeps a short text. For a
// name of up to 24 bytes the key is the name itself, interned into a fixed size: two names are
// equal exactly when their keys are, and comparing them is a few word compares, no string
// comparison. Longer names compare their keys first and then the rest of their bytes.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "sdk/scene/string.h"

namespace host {

struct NameKey {
  using Word = XSI::detail::TextWordType;
  static constexpr std::size_t kExactBytes = 24;
  static constexpr std::size_t kWords = kExactBytes / sizeof(Word);

  Word size = 0;
  Word words[kWords] = {};

  bool operator==(const NameKey& other) const {
    bool equal = size == other.size;
    for (std::size_t i = 0; i < kWords; ++i) {
      equal = equal && words[i] == other.words[i];
    }
    return equal;
  }
  bool operator!=(const NameKey& other) const { return !(*this == other); }
  // Whether equal keys mean equal names, with nothing more to compare.
  bool IsExact() const { return size <= kExactBytes; }
};

// The words are those a CString keeps (XSI::detail::TextWord), in memory order.
inline NameKey KeyOf(std::string_view name) {
  NameKey key;
  key.size = name.size();
  for (std::size_t i = 0; i < NameKey::kWords; ++i) {
    key.words[i] = XSI::detail::TextWord(name.data(), name.size(), i * sizeof(NameKey::Word));
  }
  return key;
}

// A CString's key, read from its words (a short text is kept zero-padded, see CString).
struct StringAccess {
  static bool IsShortWithKey(const NameKey& key, const XSI::CString& text) {
    bool equal = text.heap_ == nullptr && key.size == text.size_;
    for (std::size_t i = 0; i < NameKey::kWords; ++i) {
      equal = equal && key.words[i] == text.inline_[i];
    }
    return equal;
  }
  static NameKey Key(const XSI::CString& text) {
    if (text.heap_ != nullptr) {
      return KeyOf(text.View());
    }
    static_assert(XSI::CString::kWords == NameKey::kWords, "a key holds a short text's words");
    NameKey key;
    key.size = text.size_;
    for (std::size_t i = 0; i < NameKey::kWords; ++i) {
      key.words[i] = text.inline_[i];
    }
    return key;
  }
};

inline NameKey KeyOf(const XSI::CString& name) {
  return StringAccess::Key(name);
}

// Whether `name` is kept inline and has the key `key`: its words are compared where they lie, so
// that no key is put together on the way (a key assembled in memory and read back whole waits).
inline bool IsShortNameWithKey(const NameKey& key, const XSI::CString& name) {
  return StringAccess::IsShortWithKey(key, name);
}
inline NameKey KeyOf(const std::string& name) {
  return KeyOf(std::string_view(name));
}
inline NameKey KeyOf(const char* name) {
  return KeyOf(std::string_view(name));
}

}  // namespace host
