#pragma once
// The host's text type.
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace XSI {

// Text as the host passes it: UTF-8, owned by value. Texts of up to kInlineCapacity bytes are kept
// inside the object, so that parameter and attribute names, which callers build on every call,
// cost no allocation.
class CString {
 public:
  static constexpr std::size_t kInlineCapacity = 23;

  // The empty text.
  CString() { inline_[0] = '\0'; }
  // A copy of `text`; a null pointer gives the empty text.
  CString(const char* text) {  // NOLINT: literals convert freely.
    Assign(text != nullptr ? std::string_view(text) : std::string_view());
  }
  CString(const std::string& text) { Assign(text); }  // NOLINT
  explicit CString(std::string_view text) { Assign(text); }
  CString(const CString& other) { Assign(other.View()); }
  CString(CString&& other) noexcept { Take(other); }
  CString& operator=(const CString& other) {
    if (this != &other) {
      Assign(other.View());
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

  // Null-terminated; valid while the CString lives unchanged.
  const char* GetAsciiString() const { return Data(); }
  // The text without its terminator, as a view and as a copy.
  std::string_view View() const { return std::string_view(Data(), size_); }
  std::string Str() const { return std::string(View()); }
  bool IsEmpty() const { return size_ == 0; }
  // Length in bytes, not counting the terminator.
  unsigned int Length() const { return static_cast<unsigned int>(size_); }

  // Concatenation; comparison byte by byte.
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

 private:
  const char* Data() const { return heap_ != nullptr ? heap_.get() : inline_; }

  void Assign(std::string_view text) {
    if (text.size() <= kInlineCapacity) {
      // `text` may lie in this object's own buffer: move it before dropping the heap copy.
      std::memmove(inline_, text.data(), text.size());
      inline_[text.size()] = '\0';
      heap_.reset();
    } else {
      std::unique_ptr<char[]> copy(new char[text.size() + 1]);
      std::memcpy(copy.get(), text.data(), text.size());
      copy[text.size()] = '\0';
      heap_ = std::move(copy);
    }
    size_ = text.size();
  }

  void Take(CString& other) {
    if (other.heap_ != nullptr) {
      heap_ = std::move(other.heap_);
    } else {
      heap_.reset();
      std::memcpy(inline_, other.inline_, other.size_ + 1);
    }
    size_ = other.size_;
    other.size_ = 0;
    other.inline_[0] = '\0';
  }

  std::size_t size_ = 0;
  std::unique_ptr<char[]> heap_;  // the text when longer than kInlineCapacity, else null
  char inline_[kInlineCapacity + 1];
};

}  // namespace XSI
