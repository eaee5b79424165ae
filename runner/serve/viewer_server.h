#pragma once
// `zelvar-rig SCENE --serve`: serves the viewer page on 127.0.0.1, runs the scene, and runs it
// again whenever the scene file's content changes; the open page fetches each new rig itself.
#include <atomic>
#include <functional>
#include <string>

#include "runner/outputs/gltf_writer.h"
#include "runner/rig_sink.h"
#include "runner/serve/http_server.h"

namespace runner {

struct ServeOptions {
  std::string scenePath;
  int port = 0;       // 0: a free port, chosen by the system
  GltfOptions gltf;   // the page's asset, as --gltf would write it
  HttpLimits limits;  // the connections' deadlines and bound
};

// Runs the scene once (reading it only if it is a regular file, so that a pipe put in its place
// cannot hold the run), writes every output the command line asks for, and hands the run to
// `page` too. It ends early (without writing) once `stop` turns true. Returns the runner's exit
// code; what it printed on std::cerr is what the page shows when the run gave no good rig.
using RunForPage = std::function<int(RigSink& page, const std::atomic<bool>& stop)>;

// Prints the page's address as the first line on standard output, then serves until SIGINT or
// SIGTERM and returns 0; returns kExitUsage when the port cannot be had. The caller has started
// no thread: the two signals are blocked in every thread and awaited by the calling one.
int ServeScene(const ServeOptions& options, const RunForPage& run);

}  // namespace runner
