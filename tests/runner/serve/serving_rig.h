#pragma once
// zelvar-rig --serve run as a process for the tests, and plain sockets to talk to it.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace servetest {

using Clock = std::chrono::steady_clock;

// Generous bounds, so that a server that hangs fails the test instead of holding up the run.
constexpr std::chrono::seconds kUrlWait{20};
constexpr std::chrono::seconds kExitWait{10};

// `zelvar-rig SCENE --serve ARGUMENTS...` started from the repository root, with `environment`
// ("NAME=value" each) added to this process's, its standard output on a pipe and its standard
// error in a file. The process is killed and reaped when this ends,
// should the test have left it running, and killed by the system should the test process itself
// be ended first.
class ServingRig {
 public:
  explicit ServingRig(const std::string& scene = "examples/straight_spine.json",
                      const std::vector<std::string>& arguments = {},
                      std::vector<std::string> environment = {});
  ~ServingRig();
  ServingRig(const ServingRig&) = delete;
  ServingRig& operator=(const ServingRig&) = delete;

  bool Started() const { return pid_ > 0 && out_ >= 0; }
  pid_t Pid() const { return pid_; }
  std::string Err() const;

  // The first line on standard output, without its newline; empty if none came in time.
  std::string FirstLine();

  // Waits for the process to end; returns its wait status, or -1 if it is still running after
  // kExitWait (it is then killed by the destructor).
  int WaitForExit();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  std::string errPath_;
};

// The port of "http://127.0.0.1:PORT/", or 0 when `url` is not such an address.
int PortOf(const std::string& url);

// A socket connected to 127.0.0.1:`port`, or -1 with errno telling why not.
int Connect(int port);

// Sends `request` whole on a new connection to `port` and returns the whole answer, headers
// included (empty if none came within kExitWait).
std::string Exchange(int port, const std::string& request);

// The whole answer to GET `path` on 127.0.0.1:`port`, headers included; empty if none came.
std::string Get(int port, const std::string& path);

// Whether the peer of `connection` closes it within kExitWait (reading and dropping whatever it
// sends before).
bool ClosedByPeer(int connection);

// The resident memory of process `pid` in KiB, from /proc; -1 when it cannot be read.
long ResidentKiB(pid_t pid);

}  // namespace servetest
