#include "runner/serve/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <list>

namespace runner {
namespace {

using Clock = std::chrono::steady_clock;

// The bytes read from a connection at a time.
constexpr std::size_t kReadPiece = 4096;
// After its answer, a connection is half closed and what the peer still sends is read and dropped
// for at most this long and this much, so that the peer reads the answer before the connection
// is reset (closing a socket with unread bytes resets it at once).
constexpr std::chrono::milliseconds kDrainTime{1000};
constexpr std::size_t kDrainBytes = 1 << 20;

const char* ReasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 413:
      return "Payload Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 503:
      return "Service Unavailable";
    default:
      return "Error";
  }
}

HttpAnswer PlainAnswer(int status, const std::string& text) {
  HttpAnswer answer;
  answer.status = status;
  answer.body = std::make_shared<const std::string>(text);
  return answer;
}

struct Connection {
  int socket = -1;
  enum class Stage { kReadingHead, kAnswering, kDraining };
  Stage stage = Stage::kReadingHead;
  std::size_t drained = 0;  // bytes dropped while draining
  Clock::time_point deadline;
  std::string received;  // the head so far
  std::string answerHead;
  std::shared_ptr<const std::string> body;  // none for HEAD or an empty body
  std::size_t written = 0;                  // of answerHead, then of body
};

using Connections = std::list<Connection>;

void Close(Connections& open, Connections::iterator connection) {
  ::close(connection->socket);
  open.erase(connection);
}

void StartAnswer(Connection& connection, HttpAnswer answer, bool withBody,
                 const HttpLimits& limits) {
  const std::size_t length = answer.body ? answer.body->size() : 0;
  std::string head =
      "HTTP/1.1 " + std::to_string(answer.status) + " " + ReasonOf(answer.status) + "\r\n";
  for (const auto& [name, value] : answer.headers) {
    head += name + ": " + value + "\r\n";
  }
  head += "Connection: close\r\nContent-Length: " + std::to_string(length) +
          "\r\nContent-Type: " + answer.contentType + "\r\n\r\n";
  connection.stage = Connection::Stage::kAnswering;
  connection.answerHead = std::move(head);
  connection.body = withBody && length > 0 ? std::move(answer.body) : nullptr;
  connection.written = 0;
  connection.received.clear();
  connection.deadline = Clock::now() + limits.answerDeadline;
}

// Reads what the peer sent; once the head is whole, the answer is chosen. Returns false when the
// connection is to be closed (the peer ended it, or it failed).
bool ReadHead(Connection& connection, const HttpLimits& limits, const HttpResponder& respond) {
  char piece[kReadPiece];
  const ssize_t got = ::recv(connection.socket, piece, sizeof(piece), 0);
  if (got == 0) {
    return false;
  }
  if (got < 0) {
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  }
  // Only the head is looked for: a body that follows it is never read (the request is refused).
  const std::size_t searchFrom =
      connection.received.size() < 3 ? 0 : connection.received.size() - 3;
  connection.received.append(piece, static_cast<std::size_t>(got));
  const std::size_t end = HeadEnd(std::string_view(connection.received).substr(searchFrom));
  // A head not yet whole is as long as what has come of it.
  const std::size_t headBytes =
      end == std::string_view::npos ? connection.received.size() : searchFrom + end;
  if (headBytes > limits.maxHeadBytes) {
    StartAnswer(connection, PlainAnswer(431, "the request's head is too long\n"), true, limits);
    return true;
  }
  if (end == std::string_view::npos) {
    return true;
  }
  const std::optional<RequestHead> request =
      ParseRequestHead(std::string_view(connection.received).substr(0, headBytes));
  if (!request) {
    StartAnswer(connection, PlainAnswer(400, "malformed request\n"), true, limits);
  } else if (request->hasBody) {
    StartAnswer(connection, PlainAnswer(413, "zelvar-rig takes no request body\n"), true, limits);
  } else {
    StartAnswer(connection, respond(*request), request->method != "HEAD", limits);
  }
  return true;
}

// Writes what the peer takes of the answer. Returns false when the connection is to be closed
// (the answer is written whole, or the peer is gone).
bool WriteAnswer(Connection& connection) {
  iovec parts[2];
  int count = 0;
  const std::size_t headSize = connection.answerHead.size();
  if (connection.written < headSize) {
    parts[count++] = {connection.answerHead.data() + connection.written,
                      headSize - connection.written};
  }
  const std::size_t bodySize = connection.body ? connection.body->size() : 0;
  const std::size_t bodyWritten = connection.written > headSize ? connection.written - headSize : 0;
  if (bodyWritten < bodySize) {
    parts[count++] = {const_cast<char*>(connection.body->data()) + bodyWritten,
                      bodySize - bodyWritten};
  }
  if (count == 0) {
    return false;
  }
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = static_cast<decltype(message.msg_iovlen)>(count);
  const ssize_t sent = ::sendmsg(connection.socket, &message, MSG_NOSIGNAL);
  if (sent < 0) {
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  }
  connection.written += static_cast<std::size_t>(sent);
  return connection.written < headSize + bodySize;
}

// Reads and drops what the peer still sends after its answer. Returns false when the connection
// is to be closed: the peer closed its side, or sent more than is dropped.
bool Drain(Connection& connection) {
  char piece[kReadPiece];
  const ssize_t got = ::recv(connection.socket, piece, sizeof(piece), 0);
  if (got < 0) {
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  }
  connection.drained += static_cast<std::size_t>(got);
  return got > 0 && connection.drained <= kDrainBytes;
}

// After the whole answer: the connection is half closed, and drained for a while.
void StartDrain(Connection& connection) {
  ::shutdown(connection.socket, SHUT_WR);
  connection.stage = Connection::Stage::kDraining;
  connection.deadline = std::min(connection.deadline, Clock::now() + kDrainTime);
}

// Takes every connection waiting on `listener`, within the bound. Returns false when the process
// has no file descriptor left for one, so that the listener is left alone a while instead of
// being polled again at once.
bool Accept(int listener, Connections& open, const HttpLimits& limits) {
  for (;;) {
    const int socket = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket < 0) {
      // None waiting, or one that failed before it was taken, or no descriptor left.
      return errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM;
    }
    if (open.size() >= limits.maxConnections) {
      // The oldest still sending its head (or answered already) makes room; the list is in
      // order of acceptance.
      const auto slow = std::find_if(open.begin(), open.end(), [](const Connection& c) {
        return c.stage != Connection::Stage::kAnswering;
      });
      if (slow == open.end()) {
        ::close(socket);
        continue;
      }
      Close(open, slow);
    }
    Connection connection;
    connection.socket = socket;
    connection.deadline = Clock::now() + limits.headDeadline;
    open.push_back(std::move(connection));
  }
}

// How long the listener is left alone when no descriptor was left for a connection.
constexpr std::chrono::milliseconds kAcceptPause{100};

}  // namespace

std::optional<HttpLimits> WithDeadlinesFrom(const char* text, HttpLimits limits) {
  if (text == nullptr) {
    return limits;
  }
  std::chrono::milliseconds* const fields[] = {&limits.headDeadline, &limits.answerDeadline};
  const char* next = text;
  for (std::size_t i = 0; i < 2; ++i) {
    char* end = nullptr;
    const double seconds = std::strtod(next, &end);
    const char wanted = i == 0 ? ',' : '\0';
    // A choice: a millisecond at least, an hour at most.
    if (end == next || *end != wanted || !(seconds >= 0.001 && seconds <= 3600.0)) {
      return std::nullopt;
    }
    *fields[i] = std::chrono::milliseconds(std::llround(seconds * 1000.0));
    next = end + 1;
  }
  return limits;
}

int ListenOnLoopback(int& port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener < 0) {
    return -1;
  }
  const int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  socklen_t length = sizeof(address);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listener, SOMAXCONN) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener);
    return -1;
  }
  port = ntohs(address.sin_port);
  return listener;
}

void ServeHttp(int listener, int stopFd, const HttpLimits& limits, const HttpResponder& respond) {
  Connections open;
  std::vector<pollfd> watched;
  Clock::time_point acceptAgain;  // the listener is polled from then on
  for (;;) {
    const Clock::time_point now = Clock::now();
    for (auto connection = open.begin(); connection != open.end();) {
      const auto next = std::next(connection);
      if (connection->deadline <= now) {
        Close(open, connection);
      }
      connection = next;
    }
    Clock::time_point wakeAt = now + std::chrono::seconds(1);
    const bool accepting = now >= acceptAgain;
    if (!accepting) {
      wakeAt = std::min(wakeAt, acceptAgain);
    }
    // A negative descriptor is skipped by poll.
    watched.assign({{stopFd, POLLIN, 0}, {accepting ? listener : -1, POLLIN, 0}});
    for (const Connection& connection : open) {
      watched.push_back(
          {connection.socket,
           static_cast<short>(connection.stage == Connection::Stage::kAnswering ? POLLOUT : POLLIN),
           0});
      wakeAt = std::min(wakeAt, connection.deadline);
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - now);
    if (::poll(watched.data(), watched.size(), static_cast<int>(wait.count())) < 0 &&
        errno != EINTR) {
      break;
    }
    if (watched[0].revents != 0) {
      break;
    }
    // The connections are looked at in the order they were watched, before any is accepted.
    std::size_t index = 2;
    for (auto connection = open.begin(); connection != open.end(); ++index) {
      const auto next = std::next(connection);
      const short events = watched[index].revents;
      if (events != 0) {
        bool keep = false;
        switch (connection->stage) {
          case Connection::Stage::kReadingHead:
            keep = ReadHead(*connection, limits, respond);
            break;
          case Connection::Stage::kAnswering:
            keep = (events & (POLLERR | POLLHUP)) == 0;
            if (keep && !WriteAnswer(*connection)) {
              StartDrain(*connection);
            }
            break;
          case Connection::Stage::kDraining:
            keep = Drain(*connection);
            break;
        }
        if (!keep) {
          Close(open, connection);
        }
      }
      connection = next;
    }
    if (watched[1].revents != 0 && !Accept(listener, open, limits)) {
      acceptAgain = Clock::now() + kAcceptPause;
    }
  }
  while (!open.empty()) {
    Close(open, open.begin());
  }
}

}  // namespace runner
