#pragma once
// Status codes returned by every SDK call and by every plug-in callback.

namespace XSI {

// The outcome of a host call or a callback: 0 is success, anything else a failure.
class CStatus {
 public:
  enum Code { OK = 0, Fail = 1, InvalidArgument = 2, AccessDenied = 3, NotImplemented = 4 };

  CStatus() = default;
  CStatus(int code) : code_(code) {}  // NOLINT: a callback returns its code as a status.

  // The numeric code; 0 is success.
  int GetCode() const { return code_; }
  // True for code 0 only.
  bool Succeeded() const { return code_ == OK; }
  bool operator==(const CStatus& other) const { return code_ == other.code_; }
  bool operator!=(const CStatus& other) const { return code_ != other.code_; }

 private:
  int code_ = OK;
};

}  // namespace XSI
