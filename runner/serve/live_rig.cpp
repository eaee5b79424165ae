#include "runner/serve/live_rig.h"

#include <sstream>
#include <utility>

#include "runner/outputs/html_writer.h"

namespace runner {

void LiveRig::Publish(const GltfWriter* rig, const std::string& error) {
  std::shared_ptr<const std::string> asset;
  nlohmann::json info;
  std::string message = error;
  if (rig != nullptr) {
    std::ostringstream glb;
    if (rig->WriteGlb(glb)) {
      asset = std::make_shared<const std::string>(std::move(glb).str());
      info = ViewerInfo(*rig);
    } else {
      message += "zelvar-rig: error: the rig's glTF asset cannot be made (larger than 4 GiB)\n";
    }
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  auto next = std::make_shared<LiveSnapshot>();
  next->version = latest_->version + 1;
  if (asset != nullptr) {
    next->assetVersion = next->version;
    next->asset = std::move(asset);
    next->info = std::move(info);
  } else {
    next->assetVersion = latest_->assetVersion;
    next->asset = latest_->asset;
    next->info = latest_->info;
  }
  next->error = std::move(message);
  latest_ = std::move(next);
}

std::shared_ptr<const LiveSnapshot> LiveRig::Latest() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return latest_;
}

std::string StateJson(const LiveSnapshot& snapshot) {
  const nlohmann::json state = {
      {"version", snapshot.version},
      {"asset", snapshot.assetVersion},
      {"error", snapshot.error.empty() ? nlohmann::json() : nlohmann::json(snapshot.error)},
      {"info", snapshot.info}};
  return state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace runner
