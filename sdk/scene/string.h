#pragma once
// The host's text type.
#include <string>

namespace XSI {

// Text as the host passes it: UTF-8, owned by value.
class CString {
 public:
  CString() = default;
  CString(const char* text) : text_(text ? text : "") {}  // NOLINT: literals convert freely.
  CString(std::string text) : text_(std::move(text)) {}   // NOLINT

  const char* GetAsciiString() const { return text_.c_str(); }
  const std::string& Str() const { return text_; }
  bool IsEmpty() const { return text_.empty(); }
  unsigned int Length() const { return static_cast<unsigned int>(text_.size()); }

  CString operator+(const CString& other) const { return CString(text_ + other.text_); }
  CString& operator+=(const CString& other) {
    text_ += other.text_;
    return *this;
  }
  bool operator==(const CString& other) const { return text_ == other.text_; }
  bool operator!=(const CString& other) const { return text_ != other.text_; }

 private:
  std::string text_;
};

}  // namespace XSI
