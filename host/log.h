#pragma once
// The host's log: every message with its severity, in the order they arrived.
#include <ostream>
#include <string>
#include <vector>

namespace host {

// Severity codes of the host's log. Plug-ins pass their own code (16 for verbose information);
// the host itself writes errors and warnings.
enum Severity : int {
  kSeverityError = 1,
  kSeverityWarning = 2,
  kSeverityInfo = 4,
  kSeverityVerbose = 16
};

struct LogEntry {
  std::string message;
  int severity = kSeverityVerbose;
};

class Log {
 public:
  // Keeps `message` with its severity (a kSeverity value), and echoes it when an echo is set.
  void Append(std::string message, int severity);
  const std::vector<LogEntry>& Entries() const { return entries_; }
  // The messages alone, in order.
  std::vector<std::string> Messages() const;
  // How many entries carry exactly `message`.
  int Count(const std::string& message) const;
  void Clear() { entries_.clear(); }
  // Also prints every new entry to `stream` as "[severity] message" (null stops printing).
  void SetEcho(std::ostream* stream) { echo_ = stream; }

 private:
  std::vector<LogEntry> entries_;
  std::ostream* echo_ = nullptr;
};

}  // namespace host
