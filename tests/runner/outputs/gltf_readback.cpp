// Reads the runner's glTF assets back with tinygltf and samples each vertebra's animation at the
// time of each frame (frame / 24, the runner's default rate); every sample must match the JSON
// report of the same run within 1e-6 (quaternions either sign).
//   gltf_readback <report.json> <asset.glb|asset.gltf>...
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/runner/outputs/gltf_sampling.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: gltf_readback <report.json> <asset>...\n");
    return 2;
  }
  std::ifstream reportFile(argv[1]);
  const nlohmann::json report = nlohmann::json::parse(reportFile);
  constexpr double kTolerance = 1e-6;
  int failures = 0;
  for (int a = 2; a < argc; ++a) {
    tinygltf::Model model;
    std::string error;
    if (!gltf_sampling::Load(argv[a], model, error)) {
      std::printf("FAIL %s: tinygltf cannot read it: %s\n", argv[a], error.c_str());
      ++failures;
      continue;
    }
    double worst[3] = {0.0, 0.0, 0.0};
    std::size_t samples = 0;
    for (const nlohmann::json& frame : report["frames"]) {
      const int number = frame["frame"].get<int>();
      const float time = static_cast<float>(number / 24.0);
      for (const nlohmann::json& vertebra : frame["vertebrae"]) {
        const std::string name = vertebra["name"].get<std::string>();
        const int node = gltf_sampling::FindNode(model, name);
        if (node < 0) {
          std::printf("FAIL %s: no node %s\n", argv[a], name.c_str());
          ++failures;
          continue;
        }
        const std::vector<double> t = gltf_sampling::Sample(model, node, "translation", time);
        const std::vector<double> r = gltf_sampling::Sample(model, node, "rotation", time);
        const std::vector<double> s = gltf_sampling::Sample(model, node, "scale", time);
        if (t.size() != 3 || r.size() != 4 || s.size() != 3) {
          std::printf("FAIL %s: %s is not animated in translation, rotation and scale\n", argv[a],
                      name.c_str());
          ++failures;
          continue;
        }
        const std::array<double, 4> q = vertebra["quaternion"].get<std::array<double, 4>>();
        const double errors[3] = {
            std::max({std::fabs(t[0] - vertebra["position"][0].get<double>()),
                      std::fabs(t[1] - vertebra["position"][1].get<double>()),
                      std::fabs(t[2] - vertebra["position"][2].get<double>())}),
            gltf_sampling::QuaternionDistance(r, q),
            std::max({std::fabs(s[0] - vertebra["scaling"][0].get<double>()),
                      std::fabs(s[1] - vertebra["scaling"][1].get<double>()),
                      std::fabs(s[2] - vertebra["scaling"][2].get<double>())})};
        const char* what[3] = {"position", "quaternion", "scaling"};
        for (int k = 0; k < 3; ++k) {
          worst[k] = std::max(worst[k], errors[k]);
          if (!(errors[k] <= kTolerance)) {
            std::printf("FAIL %s: %s frame %d: %s differs by %g\n", argv[a], name.c_str(), number,
                        what[k], errors[k]);
            ++failures;
          }
        }
        ++samples;
      }
    }
    std::printf(
        "%s: %zu vertebra samples; largest difference: position %.3g, quaternion %.3g, "
        "scaling %.3g\n",
        argv[a], samples, worst[0], worst[1], worst[2]);
    if (samples == 0) {
      std::printf("FAIL %s: the report has no vertebra to compare\n", argv[a]);
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
