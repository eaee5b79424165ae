#include "runner/serve/viewer_server.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <thread>

#include "runner/outputs/viewer_page.h"
#include "runner/run/rig_run.h"
#include "runner/serve/http_server.h"
#include "runner/serve/live_rig.h"
#include "runner/serve/scene_watch.h"
#include "runner/serve/served_paths.h"

namespace runner {
namespace {

// How often the scene file is looked at (a choice: polling, which also sees a file replaced by a
// rename, at a tenth of a second).
constexpr std::chrono::milliseconds kWatchInterval{100};

// The served page: the viewer with, where the offline page embeds the rig, a mark that tells
// its script where to fetch the rig from.
std::string LivePage() {
  return std::string(kViewerPageHead) +
         R"(<script id="rig-live" type="application/json">)"
         R"({"state": "/rig/state", "asset": "/rig/asset.glb"}</script>)" +
         kViewerPageTail;
}

// Passes everything written on to `next` and keeps a copy, so that the page can show what the
// run printed.
class CopyingBuffer : public std::streambuf {
 public:
  explicit CopyingBuffer(std::streambuf* next) : next_(next) {}
  const std::string& Text() const { return text_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
      return traits_type::not_eof(c);
    }
    text_ += traits_type::to_char_type(c);
    return next_->sputc(traits_type::to_char_type(c));
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    text_.append(s, static_cast<std::size_t>(n));
    return next_->sputn(s, n);
  }
  int sync() override { return next_->pubsync(); }

 private:
  std::streambuf* next_;
  std::string text_;
};

// Runs the scene and publishes its rig (when it ran) and, when it failed, what it printed. A run
// cut short by `stop` publishes nothing.
void RunAndPublish(const RunForPage& run, const GltfOptions& gltf, const std::atomic<bool>& stop,
                   LiveRig& live) {
  GltfWriter page(gltf);
  CopyingBuffer copy(std::cerr.rdbuf());
  std::streambuf* const previous = std::cerr.rdbuf(&copy);
  const int code = run(page, stop);
  std::cerr.rdbuf(previous);
  if (stop.load()) {
    return;
  }
  // A rig that ran is shown even when its outputs were not written (an output failed, or
  // --warnings-as-errors found warnings); what the run printed then says why.
  live.Publish(page.FrameCount() > 0 ? &page : nullptr,
               code != kExitSuccess ? copy.Text() : std::string());
}

HttpAnswer Answer(const RequestHead& request, int port,
                  const std::shared_ptr<const std::string>& page, const LiveRig& live) {
  HttpAnswer answer;
  answer.headers.emplace_back("Cache-Control", "no-store");
  const auto plain = [&](int status, const char* text) {
    answer.status = status;
    answer.body = std::make_shared<const std::string>(text);
    return answer;
  };
  // HTTP/1.1 has one Host field; a second could name another site to whatever reads it next.
  if (request.hosts.size() > 1) {
    return plain(400, "a request names one host\n");
  }
  if (request.hosts.empty() || !IsOwnHost(request.hosts.front(), port)) {
    return plain(403, "zelvar-rig answers only requests for 127.0.0.1\n");
  }
  switch (RouteOf(request.method, request.path)) {
    case ServedPath::kPage:
      answer.contentType = "text/html; charset=utf-8";
      answer.body = page;
      return answer;
    case ServedPath::kState:
      answer.contentType = "application/json";
      answer.body = std::make_shared<const std::string>(StateJson(*live.Latest()));
      return answer;
    case ServedPath::kAsset:
      if (const std::shared_ptr<const LiveSnapshot> latest = live.Latest(); latest->asset) {
        answer.headers.emplace_back("X-Zelvar-Asset-Version", std::to_string(latest->assetVersion));
        answer.contentType = "model/gltf-binary";
        answer.body = latest->asset;
        return answer;
      }
      break;
    case ServedPath::kNotFound:
      break;
  }
  return plain(404, "not found\n");
}

}  // namespace

int ServeScene(const ServeOptions& options, const RunForPage& run) {
  // Every thread started below inherits the mask; this one takes the signals with sigwait, so no
  // work happens in a signal handler. A peer that hangs up fails a write instead of ending us.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  int port = options.port;
  const int listener = ListenOnLoopback(port);
  int stopPipe[2] = {-1, -1};
  if (listener < 0 || ::pipe2(stopPipe, O_CLOEXEC) != 0) {
    std::cerr << "zelvar-rig: error: cannot listen on 127.0.0.1"
              << (options.port != 0 ? ":" + std::to_string(options.port) : std::string())
              << " (is the port taken?)\n";
    if (listener >= 0) {
      ::close(listener);
    }
    return kExitUsage;
  }
  std::cout << "http://127.0.0.1:" << port << "/" << std::endl;

  LiveRig live;
  const auto page = std::make_shared<const std::string>(LivePage());
  std::thread serving([&] {
    ServeHttp(listener, stopPipe[0], options.limits,
              [&](const RequestHead& request) { return Answer(request, port, page, live); });
  });

  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable wake;
  std::thread running([&] {
    SceneWatch watch(options.scenePath);
    RunAndPublish(run, options.gltf, stop, live);
    std::unique_lock<std::mutex> lock(mutex);
    while (!wake.wait_for(lock, kWatchInterval, [&] { return stop.load(); })) {
      lock.unlock();
      if (watch.Changed()) {
        std::cerr << "zelvar-rig: " << options.scenePath << " changed; running it again\n";
        RunAndPublish(run, options.gltf, stop, live);
      }
      lock.lock();
    }
  });

  int received = 0;
  sigwait(&stopSignals, &received);
  {
    const std::lock_guard<std::mutex> lock(mutex);
    stop = true;
  }
  wake.notify_all();
  const char wakeUp = 's';
  while (::write(stopPipe[1], &wakeUp, 1) < 0 && errno == EINTR) {
  }
  serving.join();
  running.join();
  ::close(listener);
  ::close(stopPipe[0]);
  ::close(stopPipe[1]);
  return kExitSuccess;
}

}  // namespace runner
