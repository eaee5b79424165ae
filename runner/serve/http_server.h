#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the live viewer: one thread polls every connection,
// reads each request's head alone (a request with a body is refused unread), hands it to a
// responder, writes the answer and closes the connection (half first, dropping for a moment what
// the peer still sends, so that it reads the answer). Every connection has deadlines, their
// number is bounded, and the server ends as soon as it is told to, whatever is open.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/serve/request_head.h"

namespace runner {

struct HttpLimits {
  // From a connection's acceptance to its head's blank line: a peer that sends its head slowly
  // (or not at all) is dropped then.
  std::chrono::milliseconds headDeadline{10'000};
  // From the head to the answer's last byte taken by the peer.
  std::chrono::milliseconds answerDeadline{60'000};
  // Connections open at once. When a new one comes beyond them, the oldest still sending its
  // head is dropped for it (so that slow peers cannot lock the page out); when every one is being
  // answered, the new one is refused.
  std::size_t maxConnections = 64;
  // A head longer than this is answered 431.
  std::size_t maxHeadBytes = 16 * 1024;
};

struct HttpAnswer {
  int status = 200;
  std::string contentType = "text/plain";
  std::vector<std::pair<std::string, std::string>> headers;  // besides the type and length
  std::shared_ptr<const std::string> body;                   // none: an empty body
};

// The environment variable by which tests set the deadlines, which they cannot wait out:
// "HEAD,ANSWER", each in seconds.
inline constexpr const char* kServeDeadlinesVariable = "ZELVAR_RIG_SERVE_DEADLINES";

// `limits` with the deadlines of `text` ("HEAD,ANSWER", seconds, each above 0 and at most an
// hour); `limits` unchanged for null; none when the text is not two such numbers.
std::optional<HttpLimits> WithDeadlinesFrom(const char* text, HttpLimits limits);

// Answers a well-formed request without a body. HEAD is answered as GET without the body.
using HttpResponder = std::function<HttpAnswer(const RequestHead& request)>;

// A socket listening on 127.0.0.1:`port` (0: a free one, chosen by the system), or -1 when the
// port cannot be had; `port` is then set to the port listened on.
int ListenOnLoopback(int& port);

// Answers the connections to `listener` until `stopFd` turns readable, then closes every
// connection (and not `listener`) and returns.
void ServeHttp(int listener, int stopFd, const HttpLimits& limits, const HttpResponder& respond);

}  // namespace runner
