#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "tests/runner/serve/serving_rig.h"

namespace {

using namespace servetest;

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
