/*
 * Appends messages to an in-memory list, echoing them to a stream if one is set, and answers
 * queries by scanning that list.
 */
#include "host/log.h"

#include <algorithm>

namespace host {

void Log::Append(std::string message, int severity) {
  // Printing comes first because the push below moves `message` away.
  if (echo_ != nullptr) {
    *echo_ << '[' << severity << "] " << message << '\n';
  }
  entries_.push_back({std::move(message), severity});
}

std::vector<std::string> Log::Messages() const {
  std::vector<std::string> messages;
  messages.reserve(entries_.size());
  for (const LogEntry& entry : entries_) {
    messages.push_back(entry.message);
  }
  return messages;
}

int Log::Count(const std::string& message) const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                        [&](const LogEntry& e) { return e.message == message; }));
}

}  // namespace host
