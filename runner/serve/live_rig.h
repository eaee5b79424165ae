#pragma once
// The latest run of a served scene, handed from the thread that runs the rig to the server's
// threads: the last good rig's glTF asset and its page data, and the error of the latest run
// when it failed. A run without a rig keeps the last good one, so that the page goes on showing it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "runner/outputs/gltf_writer.h"

namespace runner {

struct LiveSnapshot {
  std::uint64_t version = 0;                 // counts every run published; 0 before the first
  std::uint64_t assetVersion = 0;            // the version whose rig `asset` is; 0 for none yet
  std::shared_ptr<const std::string> asset;  // binary glTF; null for none yet
  nlohmann::json info;  // the page's data of that rig (scene, plug-in, warnings); null for none
  std::string error;    // the latest run's messages when it failed, else empty
};

class LiveRig {
 public:
  // A run's result: its rig (null when it has none, as when the scene was refused) replaces the
  // last, and `error` (the run's messages when it failed, else empty) replaces the last error.
  void Publish(const GltfWriter* rig, const std::string& error);
  // What is published now; it stays unchanged however often is published afterwards.
  std::shared_ptr<const LiveSnapshot> Latest() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const LiveSnapshot> latest_ = std::make_shared<LiveSnapshot>();
};

// The page's poll answer for `snapshot`, JSON:
// {"version": N, "asset": A, "error": "..." or null, "info": {...} or null}.
std::string StateJson(const LiveSnapshot& snapshot);

}  // namespace runner
