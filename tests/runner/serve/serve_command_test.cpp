#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/runner/rig_process.h"

namespace {

// zelvar-rig run with `arguments`, ended (and failing the test) should it serve after all.
rigtest::RigRun RunBounded(const std::string& arguments, const std::string& environment = "") {
  const std::filesystem::path folder = rigtest::TemporaryFolder();
  const std::string command = environment + " timeout -s KILL 20 '" ZELVAR_RIG "' " + arguments +
                              " > '" + (folder / "out").string() + "' 2> '" +
                              (folder / "err").string() + "'";
  const int status = std::system(command.c_str());
  rigtest::RigRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = rigtest::ReadText(folder / "out");
  run.err = rigtest::ReadText(folder / "err");
  return run;
}

// A socket listening on 127.0.0.1 at a free port, for as long as it lives.
class TakenPort {
 public:
  TakenPort() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (socket_ >= 0 &&
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::listen(socket_, 1) == 0 &&
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~TakenPort() {
    if (socket_ >= 0) {
      ::close(socket_);
    }
  }
  int Port() const { return port_; }

 private:
  int socket_ = -1;
  int port_ = 0;
};

// The command line's mistakes end at once with their message, instead of serving.
TEST(ServeCommand, RefusesWhatItCannotServe) {
  const TakenPort taken;
  ASSERT_NE(taken.Port(), 0);
  const std::string scene = "'" + rigtest::SceneFile("rig.json", rigtest::kRig) + "'";
  const std::string port = std::to_string(taken.Port());
  struct Case {
    const char* name;
    std::string arguments;
    std::string message;
    std::string environment;
  };
  const std::string badDeadlines = "ZELVAR_RIG_SERVE_DEADLINES=soon";
  const Case cases[] = {
      {"a port that is taken", scene + " --serve --port " + port,
       "zelvar-rig: error: cannot listen on 127.0.0.1:" + port, ""},
      {"a port without --serve", scene + " --port 8123", "--port requires --serve", ""},
      {"a port out of range", scene + " --serve --port 65536", "--port", ""},
      {"a port in hexadecimal", scene + " --serve --port 0x50", "decimal digits", ""},
      {"a port with a sign", scene + " --serve --port +8123", "decimal digits", ""},
      {"an output on standard output", scene + " --serve --csv -",
       "--csv - cannot be given with --serve", ""},
      {"deadlines that are no numbers", scene + " --serve",
       "ZELVAR_RIG_SERVE_DEADLINES takes two numbers of seconds", badDeadlines},
  };
  for (const Case& c : cases) {
    const rigtest::RigRun run = RunBounded(c.arguments, c.environment);
    EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.name;
  }
}

}  // namespace
