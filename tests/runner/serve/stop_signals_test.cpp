#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/runner/rig_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// Generous bounds, so that a server that hangs fails the test instead of holding up the run.
constexpr std::chrono::seconds kUrlWait{20};
constexpr std::chrono::seconds kExitWait{10};

// `zelvar-rig examples/straight_spine.json --serve` started from the repository root, its
// standard output on a pipe and its standard error in a file. The process is killed and reaped
// when this ends, should the test have left it running, and killed by the system should the test
// process itself be ended first.
class ServingRig {
 public:
  ServingRig() {
    errPath_ = (rigtest::TemporaryFolder() / "serve_err").string();
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
      return;
    }
    const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t test = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != test) {
        ::_exit(127);
      }
      // Started as from a terminal: no signal blocked or ignored, whatever this test inherited.
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::signal(SIGINT, SIG_DFL);
      ::signal(SIGTERM, SIG_DFL);
      ::dup2(out[1], STDOUT_FILENO);
      if (err >= 0) {
        ::dup2(err, STDERR_FILENO);
      }
      if (::chdir(ZELVAR_SOURCE_DIR) == 0) {
        ::execl(ZELVAR_RIG, ZELVAR_RIG, "examples/straight_spine.json", "--serve",
                static_cast<char*>(nullptr));
      }
      ::_exit(127);
    }
    ::close(out[1]);
    if (err >= 0) {
      ::close(err);
    }
    out_ = out[0];
  }
  ~ServingRig() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) {
      ::close(out_);
    }
  }
  ServingRig(const ServingRig&) = delete;
  ServingRig& operator=(const ServingRig&) = delete;

  bool Started() const { return pid_ > 0 && out_ >= 0; }
  pid_t Pid() const { return pid_; }
  std::string Err() const { return rigtest::ReadText(errPath_); }

  // The first line on standard output, without its newline; empty if none came in time.
  std::string FirstLine() {
    std::string line;
    const Clock::time_point deadline = Clock::now() + kUrlWait;
    while (Clock::now() < deadline) {
      pollfd readable{out_, POLLIN, 0};
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (::poll(&readable, 1, static_cast<int>(left.count()) + 1) <= 0) {
        continue;
      }
      char c = 0;
      if (::read(out_, &c, 1) != 1) {
        return "";
      }
      if (c == '\n') {
        return line;
      }
      line += c;
    }
    return "";
  }

  // Waits for the process to end; returns its wait status, or -1 if it is still running after
  // kExitWait (it is then killed by the destructor).
  int WaitForExit() {
    const Clock::time_point deadline = Clock::now() + kExitWait;
    while (Clock::now() < deadline) {
      int status = 0;
      const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
      if (ended == pid_) {
        reaped_ = true;
        return status;
      }
      if (ended < 0) {
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  std::string errPath_;
};

// The port of "http://127.0.0.1:PORT/", or 0 when `url` is not such an address.
int PortOf(const std::string& url) {
  const std::string prefix = "http://127.0.0.1:";
  if (url.rfind(prefix, 0) != 0 || url.back() != '/') {
    return 0;
  }
  const std::string digits = url.substr(prefix.size(), url.size() - prefix.size() - 1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  return std::stoi(digits);
}

// A socket connected to 127.0.0.1:`port`, or -1 with errno telling why not.
int Connect(int port) {
  const int connection = ::socket(AF_INET, SOCK_STREAM, 0);
  if (connection < 0) {
    return -1;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    const int reason = errno;
    ::close(connection);
    errno = reason;
    return -1;
  }
  return connection;
}

// The whole answer to GET `path` on 127.0.0.1:`port`, headers included; empty if none came.
std::string Get(int port, const std::string& path) {
  const int connection = Connect(port);
  if (connection < 0) {
    return "";
  }
  timeval timeout{10, 0};
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  const std::string request = "GET " + path +
                              " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nConnection: close\r\n\r\n";
  std::string answer;
  if (::send(connection, request.data(), request.size(), MSG_NOSIGNAL) ==
      static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::recv(connection, buffer, sizeof(buffer), 0)) > 0) {
      answer.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(connection);
  return answer;
}

// Serves, answers the page, and on `stopSignal` ends with exit code 0 and stops listening.
void CheckStopsOn(int stopSignal) {
  ServingRig rig;
  ASSERT_TRUE(rig.Started()) << std::strerror(errno);

  const std::string url = rig.FirstLine();
  const int port = PortOf(url);
  ASSERT_NE(port, 0) << "first line: \"" << url << "\"\n" << rig.Err();

  const std::string page = Get(port, "/");
  EXPECT_EQ(page.rfind("HTTP/1.1 200", 0), 0u) << page.substr(0, 200);
  EXPECT_NE(page.find(R"(id="rig-live")"), std::string::npos) << page.substr(0, 200);

  ASSERT_EQ(::kill(rig.Pid(), stopSignal), 0) << std::strerror(errno);
  const int status = rig.WaitForExit();
  ASSERT_NE(status, -1) << "still running " << kExitWait.count() << " s after the signal\n"
                        << rig.Err();
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                 << rig.Err();
  if (WIFEXITED(status)) {
    EXPECT_EQ(WEXITSTATUS(status), 0) << rig.Err();
  }

  const int connection = Connect(port);
  const int reason = errno;
  EXPECT_EQ(connection, -1) << "127.0.0.1:" << port << " still accepts connections";
  if (connection >= 0) {
    ::close(connection);
  } else {
    EXPECT_EQ(reason, ECONNREFUSED) << std::strerror(reason);
  }
}

// Ctrl-C in the terminal and a stop from a service manager both end the server at once, and
// cleanly.
TEST(ServeStop, EachStopSignalEndsTheServerWithExitCodeZero) {
  struct Case {
    const char* name;
    int signal;
  };
  const Case cases[] = {
      {"SIGINT", SIGINT},
      {"SIGTERM", SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckStopsOn(c.signal);
  }
}

}  // namespace
