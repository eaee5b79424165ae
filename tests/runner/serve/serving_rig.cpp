#include "tests/runner/serve/serving_rig.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <thread>

#include "tests/runner/rig_process.h"

namespace servetest {

ServingRig::ServingRig(const std::string& scene, const std::vector<std::string>& arguments,
                       std::vector<std::string> environment) {
  errPath_ = (rigtest::TemporaryFolder() / "serve_err").string();
  std::vector<std::string> words = {ZELVAR_RIG, scene, "--serve"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    envp.push_back(*variable);
  }
  for (std::string& variable : environment) {
    envp.push_back(variable.data());
  }
  envp.push_back(nullptr);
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
      ::execve(ZELVAR_RIG, argv.data(), envp.data());
    }
    ::_exit(127);
  }
  ::close(out[1]);
  if (err >= 0) {
    ::close(err);
  }
  out_ = out[0];
}

ServingRig::~ServingRig() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) {
    ::close(out_);
  }
}

std::string ServingRig::Err() const {
  return rigtest::ReadText(errPath_);
}

std::string ServingRig::FirstLine() {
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

int ServingRig::WaitForExit() {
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

int Connect(int port) {
  const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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

std::string Exchange(int port, const std::string& request) {
  const int connection = Connect(port);
  if (connection < 0) {
    return "";
  }
  timeval timeout{static_cast<time_t>(kExitWait.count()), 0};
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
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

std::string Get(int port, const std::string& path) {
  return Exchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                            "\r\nConnection: close\r\n\r\n");
}

bool ClosedByPeer(int connection) {
  const Clock::time_point deadline = Clock::now() + kExitWait;
  while (Clock::now() < deadline) {
    pollfd readable{connection, POLLIN, 0};
    if (::poll(&readable, 1, 50) <= 0) {
      continue;
    }
    char buffer[4096];
    const ssize_t got = ::recv(connection, buffer, sizeof(buffer), MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
      return true;
    }
  }
  return false;
}

long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string word;
  while (status >> word) {
    if (word == "VmRSS:") {
      long kib = -1;
      status >> kib;
      return kib;
    }
  }
  return -1;
}

}  // namespace servetest
