// zelvar-rig --serve against peers that are slow, many, large or malformed, and a pipe put in
// place of its scene file: the page stays served, nothing waits for ever, memory stays small, and
// SIGTERM still ends the server with exit code 0.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "runner/serve/http_server.h"
#include "tests/runner/rig_process.h"
#include "tests/runner/serve/serving_rig.h"

namespace {

using namespace servetest;
using namespace std::string_literals;

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

// Ends the server with SIGTERM and checks it ends, with exit code 0.
void CheckEndsOnSigterm(ServingRig& rig) {
  ASSERT_EQ(::kill(rig.Pid(), SIGTERM), 0) << std::strerror(errno);
  const int status = rig.WaitForExit();
  ASSERT_NE(status, -1) << "still running " << kExitWait.count() << " s after SIGTERM\n"
                        << rig.Err();
  ASSERT_TRUE(WIFEXITED(status)) << rig.Err();
  EXPECT_EQ(WEXITSTATUS(status), 0) << rig.Err();
}

// Connections that each sent the start of a head and no more.
std::vector<int> OpenSilentConnections(int port, int count) {
  std::vector<int> connections;
  for (int i = 0; i < count; ++i) {
    const int connection = Connect(port);
    if (connection < 0) {
      break;
    }
    const std::string start = "GET / HTTP/1.1\r\n";
    ::send(connection, start.data(), start.size(), MSG_NOSIGNAL);
    connections.push_back(connection);
  }
  return connections;
}

void CloseAll(const std::vector<int>& connections) {
  for (const int connection : connections) {
    ::close(connection);
  }
}

// More peers than the server keeps, each holding its head back: the page is still answered, and
// SIGTERM ends the server while they are all open.
TEST(ServeHostilePeers, ManySilentPeersNeitherLockThePageOutNorHoldTheStop) {
  ServingRig rig;
  ASSERT_TRUE(rig.Started());
  const int port = PortOf(rig.FirstLine());
  ASSERT_NE(port, 0) << rig.Err();

  const std::vector<int> silent = OpenSilentConnections(port, 100);
  ASSERT_EQ(silent.size(), 100u) << std::strerror(errno);
  for (const char* path : {"/", "/rig/state"}) {
    EXPECT_TRUE(StartsWith(Get(port, path), "HTTP/1.1 200")) << path;
  }
  CheckEndsOnSigterm(rig);
  CloseAll(silent);
}

// A peer whose head is not whole by the deadline is dropped, whether it sends nothing more or
// keeps sending a byte at a time.
TEST(ServeHostilePeers, AHeadNotWholeByItsDeadlineIsDropped) {
  ServingRig rig("examples/straight_spine.json", {},
                 {std::string(runner::kServeDeadlinesVariable) + "=0.3,60"});
  ASSERT_TRUE(rig.Started());
  const int port = PortOf(rig.FirstLine());
  ASSERT_NE(port, 0) << rig.Err();

  const int trickling = Connect(port);
  ASSERT_GE(trickling, 0) << std::strerror(errno);
  std::atomic<bool> dropped{false};
  std::thread trickle([&] {
    const std::string start = "GET / HTTP/1.1\r\nX-Slow: ";
    ::send(trickling, start.data(), start.size(), MSG_NOSIGNAL);
    const Clock::time_point guard = Clock::now() + kExitWait;
    while (Clock::now() < guard) {
      if (::send(trickling, "a", 1, MSG_NOSIGNAL) != 1) {
        dropped = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const std::vector<int> silent = OpenSilentConnections(port, 5);
  for (std::size_t i = 0; i < silent.size(); ++i) {
    EXPECT_TRUE(ClosedByPeer(silent[i])) << "silent connection " << i;
  }
  trickle.join();
  EXPECT_TRUE(dropped.load()) << "a peer sending its head a byte at a time was kept";
  ::close(trickling);
  CloseAll(silent);

  EXPECT_TRUE(StartsWith(Get(port, "/"), "HTTP/1.1 200"));
  CheckEndsOnSigterm(rig);
}

// A request with a body is answered 413 without its body being read: a peer sending 1 GiB is
// cut off after what the sockets hold, and the server's memory does not grow by it.
TEST(ServeHostilePeers, ABodyIsRefusedUnread) {
  ServingRig rig;
  ASSERT_TRUE(rig.Started());
  const int port = PortOf(rig.FirstLine());
  ASSERT_NE(port, 0) << rig.Err();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";

  for (const std::string& framing :
       {"Content-Length: 5\r\n\r\nabcde"s,
        "Transfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n0\r\n\r\n"s}) {
    EXPECT_TRUE(
        StartsWith(Exchange(port, "GET /rig/state HTTP/1.1\r\n" + host + framing), "HTTP/1.1 413"))
        << framing;
  }

  const long before = ResidentKiB(rig.Pid());
  ASSERT_GT(before, 0);
  const int connection = Connect(port);
  ASSERT_GE(connection, 0) << std::strerror(errno);
  constexpr std::size_t kGiB = std::size_t{1} << 30;
  const std::string head =
      "POST / HTTP/1.1\r\n" + host + "Content-Length: " + std::to_string(kGiB) + "\r\n\r\n";
  ASSERT_EQ(::send(connection, head.data(), head.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(head.size()));
  const std::vector<char> piece(1 << 20, 'x');
  std::size_t sent = 0;
  while (sent < kGiB) {
    const ssize_t wrote = ::send(connection, piece.data(), piece.size(), MSG_NOSIGNAL);
    if (wrote <= 0) {
      break;
    }
    sent += static_cast<std::size_t>(wrote);
  }
  ::close(connection);
  EXPECT_LT(sent, kGiB / 8) << "the server took " << (sent >> 20) << " MiB of a refused body";
  const long after = ResidentKiB(rig.Pid());
  EXPECT_LT(after - before, 16 * 1024) << before << " KiB before, " << after << " KiB after";

  CheckEndsOnSigterm(rig);
}

// Only a request for this server, with one Host that names it (in any case) and no stray byte,
// is answered.
TEST(ServeHostilePeers, OnlyAWellFormedRequestForThisServerIsAnswered) {
  ServingRig rig;
  ASSERT_TRUE(rig.Started());
  const int port = PortOf(rig.FirstLine());
  ASSERT_NE(port, 0) << rig.Err();
  const std::string p = std::to_string(port);
  struct Case {
    const char* name;
    std::string head;
    const char* status;
  };
  const Case cases[] = {
      {"localhost in capitals", "Host: LOCALHOST:" + p + "\r\n", "200"},
      {"a NUL after the port", "Host: 127.0.0.1:" + p + "\0\r\n"s, "400"},
      {"ours and another's", "Host: 127.0.0.1:" + p + "\r\nHost: rebound.example\r\n", "400"},
      {"no host", "", "403"},
      {"another port", "Host: 127.0.0.1:" + std::to_string(port + 1) + "\r\n", "403"},
  };
  for (const Case& c : cases) {
    const std::string answer = Exchange(port, "GET /rig/state HTTP/1.1\r\n" + c.head + "\r\n");
    EXPECT_TRUE(StartsWith(answer, "HTTP/1.1 "s + c.status))
        << c.name << ": " << answer.substr(0, 40);
  }
  EXPECT_TRUE(
      StartsWith(Exchange(port, "GET / HTTP/1.1\r\n" + std::string(20000, 'X') + ": a\r\n\r\n"),
                 "HTTP/1.1 431"));
  CheckEndsOnSigterm(rig);
}

// The scene file replaced by a pipe is neither opened nor run: the page says so, goes on being
// served, and SIGTERM ends the server.
TEST(ServeHostilePeers, APipeInPlaceOfTheSceneIsNotRun) {
  const std::filesystem::path folder = rigtest::TemporaryFolder() / "fifo_scene";
  std::filesystem::create_directories(folder);
  const std::filesystem::path scene = folder / "scene.json";
  std::filesystem::copy_file(
      std::filesystem::path(ZELVAR_SOURCE_DIR) / "examples/straight_spine.json", scene,
      std::filesystem::copy_options::overwrite_existing);
  ServingRig rig(scene.string());
  ASSERT_TRUE(rig.Started());
  const int port = PortOf(rig.FirstLine());
  ASSERT_NE(port, 0) << rig.Err();

  const std::filesystem::path pipe = folder / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0) << std::strerror(errno);
  std::filesystem::rename(pipe, scene);
  std::string state;
  const Clock::time_point guard = Clock::now() + kExitWait;
  while (Clock::now() < guard && state.find("not a regular file") == std::string::npos) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    state = Get(port, "/rig/state");
  }
  EXPECT_NE(state.find("not a regular file"), std::string::npos) << state << "\n" << rig.Err();
  EXPECT_TRUE(StartsWith(Get(port, "/"), "HTTP/1.1 200"));
  CheckEndsOnSigterm(rig);
  std::filesystem::remove_all(folder);
}

}  // namespace
