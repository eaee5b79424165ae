#pragma once
// Status codes returned by every SDK call and by every plug-in callback.

namespace XSI {

/// The outcome of a host call or a callback: 0 is success, anything else a failure.
class CStatus {
 public:
  /// The codes the host and the plug-ins use.
  enum Code {
    OK = 0,               ///< success
    Fail = 1,             ///< a failure of no more precise kind
    InvalidArgument = 2,  ///< an argument the call cannot take
    AccessDenied = 3,     ///< the item refuses the change
    NotImplemented = 4    ///< the call is not available
  };

  /// Success.
  CStatus() = default;
  /// A status of the numeric `code`.
  CStatus(int code) : code_(code) {}  // NOLINT: a callback returns its code as a status.

  /// The numeric code; 0 is success.
  int GetCode() const { return code_; }
  /// True for code 0 only.
  bool Succeeded() const { return code_ == OK; }
  ///@{
  /// Equal when of the same code.
  bool operator==(const CStatus& other) const { return code_ == other.code_; }
  bool operator!=(const CStatus& other) const { return code_ != other.code_; }
  ///@}

 private:
  int code_ = OK;
};

}  // namespace XSI
