#pragma once
// The host's text type.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace host {
struct StringAccess;
}  // namespace host

namespace XSI {
namespace detail {

/// A machine word: the unit in which short texts are stored and compared. Stores and loads of the
/// same width meet: a word stored in two halves and loaded whole would wait for both halves.
using TextWordType = std::uintptr_t;

/// The word of a text of `size` bytes that starts at byte `offset`, in memory order, zeros past
/// the text's end. Each word is formed in a register and stored whole: a word put together in
/// memory from pieces, and read whole right after (as the host reads a name), would wait for the
/// pieces.
inline TextWordType TextWord(const char* text, std::size_t size, std::size_t offset) {
  TextWordType word = 0;
  if (offset + sizeof word <= size) {
    std::memcpy(&word, text + offset, sizeof word);
    return word;
  }
  for (std::size_t i = offset; i < size; ++i) {
    const auto byte = static_cast<TextWordType>(static_cast<unsigned char>(text[i]));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word |= byte << (8 * (sizeof word - 1 - (i - offset)));
#else
    word |= byte << (8 * (i - offset));
#endif
  }
  return word;
}

}  // namespace detail

/// Text as the host passes it: UTF-8, owned by value. Texts of up to kInlineCapacity bytes are kept
/// inside the object, so that parameter and attribute names, which callers build on every call,
/// cost no allocation.
class CString {
 public:
  /// The longest text, in bytes, kept inside the object.
  static constexpr std::size_t kInlineCapacity = 23;

  /// The empty text.
  CString() = default;
  ///@{
  /// A copy of `text`; a null pointer gives the empty text.
  CString(const char* text) {  // NOLINT: literals convert freely.
    Assign(text != nullptr ? std::string_view(text) : std::string_view());
  }
  CString(const std::string& text) { Assign(text); }  // NOLINT
  explicit CString(std::string_view text) { Assign(text); }
  ///@}
  ///@{
  /// Copies and moves; a moved-from text is left empty.
  CString(const CString& other) {
    if (other.heap_ == nullptr) {
      CopyInline(other);
    } else {
      Assign(other.View());
    }
  }
  CString(CString&& other) noexcept { Take(other); }
  CString& operator=(const CString& other) {
    if (this != &other) {
      if (other.heap_ == nullptr) {
        heap_.reset();
        CopyInline(other);
      } else {
        Assign(other.View());
      }
    }
    return *this;
  }
  CString& operator=(CString&& other) noexcept {
    if (this != &other) {
      Take(other);
    }
    return *this;
  }
  ~CString() = default;
  ///@}

  /// Null-terminated; valid while the CString lives unchanged.
  const char* GetAsciiString() const { return Data(); }
  ///@{
  /// The text without its terminator, as a view and as a copy.
  std::string_view View() const { return std::string_view(Data(), size_); }
  std::string Str() const { return std::string(View()); }
  ///@}
  /// Whether the text has no byte.
  bool IsEmpty() const { return size_ == 0; }
  /// Length in bytes, not counting the terminator.
  unsigned int Length() const { return static_cast<unsigned int>(size_); }

  ///@{
  /// Concatenation; comparison byte by byte.
  CString operator+(const CString& other) const {
    CString sum(*this);
    sum += other;
    return sum;
  }
  CString& operator+=(const CString& other) {
    std::string joined(View());
    joined += other.View();
    Assign(joined);
    return *this;
  }
  bool operator==(const CString& other) const { return View() == other.View(); }
  bool operator!=(const CString& other) const { return View() != other.View(); }
  ///@}

 private:
  friend struct host::StringAccess;  ///< the host reads a short text as its three words

  static constexpr std::size_t kWords = (kInlineCapacity + 1) / sizeof(detail::TextWordType);
  static_assert(kWords * sizeof(detail::TextWordType) == kInlineCapacity + 1, "whole words");

  const char* Data() const {
    return heap_ != nullptr ? heap_.get() : reinterpret_cast<const char*>(inline_);
  }

  /// A short text is kept with zeros after it up to the end of the inline words, so that the host
  /// can compare two short texts as three words each without looking for their ends.
  void Assign(std::string_view text) {
    if (text.size() <= kInlineCapacity) {
      // `text` may lie in this object's own buffer: every word is read before any is written.
      detail::TextWordType words[kWords];
      for (std::size_t i = 0; i < kWords; ++i) {
        words[i] = detail::TextWord(text.data(), text.size(), i * sizeof(detail::TextWordType));
      }
      for (std::size_t i = 0; i < kWords; ++i) {
        inline_[i] = words[i];
      }
      heap_.reset();
    } else {
      std::unique_ptr<char[]> copy(new char[text.size() + 1]);
      std::memcpy(copy.get(), text.data(), text.size());
      copy[text.size()] = '\0';
      heap_ = std::move(copy);
      ClearInline();
    }
    size_ = text.size();
  }

  void CopyInline(const CString& other) {
    for (std::size_t i = 0; i < kWords; ++i) {
      inline_[i] = other.inline_[i];
    }
    size_ = other.size_;
  }
  void ClearInline() {
    for (std::size_t i = 0; i < kWords; ++i) {
      inline_[i] = 0;
    }
  }

  void Take(CString& other) {
    heap_ = std::move(other.heap_);
    CopyInline(other);
    other.size_ = 0;
    other.ClearInline();
  }

  std::size_t size_ = 0;
  std::unique_ptr<char[]> heap_;  ///< the text when longer than kInlineCapacity, else null
  /// A short text, its terminator and zeros to the end; all zeros when the text is on the heap.
  detail::TextWordType inline_[kWords] = {};
};

}  // namespace XSI
