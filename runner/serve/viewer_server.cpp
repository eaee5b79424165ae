#include "runner/serve/viewer_server.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <thread>

#include "runner/outputs/viewer_page.h"
#include "runner/run/rig_run.h"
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

void Answer(const httplib::Request& request, httplib::Response& response, int port,
            const std::string& page, const LiveRig& live) {
  response.set_header("Cache-Control", "no-store");
  if (!IsOwnHost(request.get_header_value("Host"), port)) {
    response.status = 403;
    response.set_content("zelvar-rig answers only requests for 127.0.0.1\n", "text/plain");
    return;
  }
  switch (RouteOf(request.method, request.path)) {
    case ServedPath::kPage:
      response.set_content(page, "text/html; charset=utf-8");
      return;
    case ServedPath::kState:
      response.set_content(StateJson(*live.Latest()), "application/json");
      return;
    case ServedPath::kAsset:
      if (const std::shared_ptr<const LiveSnapshot> latest = live.Latest(); latest->asset) {
        response.set_header("X-Zelvar-Asset-Version", std::to_string(latest->assetVersion));
        response.set_content(*latest->asset, "model/gltf-binary");
        return;
      }
      break;
    case ServedPath::kNotFound:
      break;
  }
  response.status = 404;
  response.set_content("not found\n", "text/plain");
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

  LiveRig live;
  const std::string page = LivePage();
  int port = options.port;
  httplib::Server server;
  // Stopping waits for the connections open, so none is kept idle: each answer closes its
  // connection (the page polls anew on 127.0.0.1), and one opened but silent is let go after a
  // second.
  server.set_keep_alive_timeout(1);
  server.set_keep_alive_max_count(1);
  server.set_read_timeout(1, 0);
  server.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
    Answer(request, response, port, page, live);
  });
  if (port == 0) {
    port = server.bind_to_any_port("127.0.0.1");
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    port = -1;
  }
  if (port < 0) {
    std::cerr << "zelvar-rig: error: cannot listen on 127.0.0.1"
              << (options.port != 0 ? ":" + std::to_string(options.port) : std::string())
              << " (is the port taken?)\n";
    return kExitUsage;
  }
  std::cout << "http://127.0.0.1:" << port << "/" << std::endl;

  std::atomic<bool> serverEnded{false};
  std::thread serving([&] {
    server.listen_after_bind();
    serverEnded = true;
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

  // stop() does nothing before the server runs, so wait for it to have started (or ended).
  while (!server.is_running() && !serverEnded) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  int exitCode = kExitSuccess;
  if (serverEnded) {
    std::cerr << "zelvar-rig: error: cannot serve on 127.0.0.1:" << port << "\n";
    exitCode = kExitUsage;
  } else {
    int received = 0;
    sigwait(&stopSignals, &received);
  }
  {
    const std::lock_guard<std::mutex> lock(mutex);
    stop = true;
  }
  wake.notify_all();
  server.stop();
  serving.join();
  running.join();
  return exitCode;
}

}  // namespace runner
