#pragma once
// The head of an HTTP/1.x request as the live viewer's server reads it: the request line and the
// header fields, up to the blank line. Only what the server answers by is kept; a head that
// could be read two ways (a control byte, a folded line, a field name with a space) is refused.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

struct RequestHead {
  std::string method;
  std::string path;                // the target up to its query ('?') or fragment ('#')
  std::vector<std::string> hosts;  // the value of every Host field, in order
  bool hasBody = false;            // a Content-Length other than 0, or a Transfer-Encoding
};

// Where the head ends in the bytes received so far (just past its blank line), or npos when its
// blank line has not come yet.
std::size_t HeadEnd(std::string_view received);

// The head `head` (ending in its blank line, CRLF line ends), or none when it is malformed: a
// request line other than "METHOD /target HTTP/1.0" or "HTTP/1.1", a control byte (NUL among
// them) anywhere but a tab in a value, a line without its CR, a folded line, a field name that is
// no token, or a Content-Length that is not a decimal number.
std::optional<RequestHead> ParseRequestHead(std::string_view head);

}  // namespace runner
