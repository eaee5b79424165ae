#include "runner/serve/request_head.h"

#include <algorithm>
#include <cctype>

namespace runner {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool IsTokenChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) != 0 ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

// A byte no line of a head may hold: a control byte, except a tab (allowed within values).
bool IsForbiddenByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u < 0x20 && c != '\t') || u == 0x7f;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool ReadRequestLine(std::string_view line, RequestHead& head) {
  const std::size_t firstSpace = line.find(' ');
  const std::size_t secondSpace =
      firstSpace == std::string_view::npos ? firstSpace : line.find(' ', firstSpace + 1);
  if (secondSpace == std::string_view::npos) {
    return false;
  }
  const std::string_view method = line.substr(0, firstSpace);
  const std::string_view target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  const std::string_view version = line.substr(secondSpace + 1);
  if (!IsToken(method) || target.empty() || target.front() != '/' ||
      target.find_first_of(" \t") != std::string_view::npos ||
      (version != "HTTP/1.1" && version != "HTTP/1.0")) {
    return false;
  }
  head.method = std::string(method);
  head.path = std::string(target.substr(0, target.find_first_of("?#")));
  return true;
}

bool ReadField(std::string_view line, RequestHead& head) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) {
    return false;  // a folded line begins with a blank, which no field name holds
  }
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = TrimBlanks(line.substr(colon + 1));
  if (EqualsIgnoringCase(name, "Host")) {
    head.hosts.emplace_back(value);
  } else if (EqualsIgnoringCase(name, "Content-Length")) {
    if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
    head.hasBody = head.hasBody || value.find_first_not_of('0') != std::string_view::npos;
  } else if (EqualsIgnoringCase(name, "Transfer-Encoding")) {
    head.hasBody = true;
  }
  return true;
}

}  // namespace

std::size_t HeadEnd(std::string_view received) {
  const std::size_t blank = received.find("\r\n\r\n");
  return blank == std::string_view::npos ? blank : blank + 4;
}

std::optional<RequestHead> ParseRequestHead(std::string_view head) {
  RequestHead parsed;
  bool first = true;
  while (!head.empty()) {
    const std::size_t end = head.find(kLineEnd);
    if (end == std::string_view::npos) {
      return std::nullopt;
    }
    const std::string_view line = head.substr(0, end);
    head.remove_prefix(end + kLineEnd.size());
    if (std::any_of(line.begin(), line.end(), IsForbiddenByte)) {
      return std::nullopt;  // a CR or LF alone, a NUL, or any other control byte
    }
    if (line.empty()) {
      return head.empty() && !first ? std::optional<RequestHead>(std::move(parsed)) : std::nullopt;
    }
    if (first ? !ReadRequestLine(line, parsed) : !ReadField(line, parsed)) {
      return std::nullopt;
    }
    first = false;
  }
  return std::nullopt;
}

}  // namespace runner
