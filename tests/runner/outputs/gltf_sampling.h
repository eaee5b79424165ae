#pragma once
// Reads a glTF asset back with tinygltf and samples its nodes' animation as a viewer would: the
// keys around a time, blended linearly (rotations by slerp).
#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace gltf_sampling {

// The floats of a float accessor, in order.
inline std::vector<float> Floats(const tinygltf::Model& model, int accessorIndex) {
  const tinygltf::Accessor& accessor = model.accessors.at(static_cast<std::size_t>(accessorIndex));
  const tinygltf::BufferView& view =
      model.bufferViews.at(static_cast<std::size_t>(accessor.bufferView));
  const tinygltf::Buffer& buffer = model.buffers.at(static_cast<std::size_t>(view.buffer));
  const int components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(accessor.type));
  const std::size_t stride =
      view.byteStride != 0 ? view.byteStride : sizeof(float) * static_cast<std::size_t>(components);
  std::vector<float> values;
  for (std::size_t i = 0; i < accessor.count; ++i) {
    for (int c = 0; c < components; ++c) {
      float value = 0.0f;
      std::memcpy(&value,
                  buffer.data.data() + view.byteOffset + accessor.byteOffset + i * stride +
                      sizeof(float) * static_cast<std::size_t>(c),
                  sizeof value);
      values.push_back(value);
    }
  }
  return values;
}

inline bool Load(const std::string& path, tinygltf::Model& model, std::string& error) {
  tinygltf::TinyGLTF loader;
  std::string warning;
  const bool binary = path.size() > 4 && path.substr(path.size() - 4) == ".glb";
  const bool ok = binary ? loader.LoadBinaryFromFile(&model, &error, &warning, path)
                         : loader.LoadASCIIFromFile(&model, &error, &warning, path);
  if (!warning.empty()) {
    error += (error.empty() ? "" : "; ") + warning;
    return false;
  }
  return ok;
}

inline int FindNode(const tinygltf::Model& model, const std::string& name) {
  for (std::size_t i = 0; i < model.nodes.size(); ++i) {
    if (model.nodes[i].name == name) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The value of `node`'s animated `path` ("translation", "rotation", "scale", "weights") at
// `time`; empty when no channel animates it.
inline std::vector<double> Sample(const tinygltf::Model& model, int node, const std::string& path,
                                  float time) {
  for (const tinygltf::Animation& animation : model.animations) {
    for (const tinygltf::AnimationChannel& channel : animation.channels) {
      if (channel.target_node != node || channel.target_path != path) {
        continue;
      }
      const tinygltf::AnimationSampler& sampler =
          animation.samplers.at(static_cast<std::size_t>(channel.sampler));
      const std::vector<float> times = Floats(model, sampler.input);
      const std::vector<float> values = Floats(model, sampler.output);
      const std::size_t width = values.size() / times.size();
      std::size_t k = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), time) -
                                               times.begin());
      k = k == 0 ? 0 : k - 1;
      const std::size_t next = std::min(k + 1, times.size() - 1);
      const double s = next == k || time <= times[k]
                           ? 0.0
                           : std::min(1.0, (double{time} - times[k]) / (times[next] - times[k]));
      std::vector<double> a(values.begin() + static_cast<std::ptrdiff_t>(k * width),
                            values.begin() + static_cast<std::ptrdiff_t>((k + 1) * width));
      if (s == 0.0) {
        return a;
      }
      std::vector<double> b(values.begin() + static_cast<std::ptrdiff_t>(next * width),
                            values.begin() + static_cast<std::ptrdiff_t>((next + 1) * width));
      if (path == "rotation") {
        double dot = 0.0;
        for (int i = 0; i < 4; ++i)
          dot += a[i] * b[i];
        const double sign = dot < 0.0 ? -1.0 : 1.0;
        const double angle = std::acos(std::min(1.0, std::fabs(dot)));
        const double wa = angle < 1e-9 ? 1.0 - s : std::sin((1.0 - s) * angle) / std::sin(angle);
        const double wb = angle < 1e-9 ? s : std::sin(s * angle) / std::sin(angle);
        for (int i = 0; i < 4; ++i)
          a[i] = wa * a[i] + sign * wb * b[i];
        return a;
      }
      for (std::size_t i = 0; i < width; ++i)
        a[i] = (1.0 - s) * a[i] + s * b[i];
      return a;
    }
  }
  return {};
}

// The distance between two rotations given as quaternions, q and -q being the same rotation.
inline double QuaternionDistance(const std::vector<double>& a, const std::array<double, 4>& b) {
  double same = 0.0;
  double opposite = 0.0;
  for (int i = 0; i < 4; ++i) {
    same = std::max(same, std::fabs(a[i] - b[i]));
    opposite = std::max(opposite, std::fabs(a[i] + b[i]));
  }
  return std::min(same, opposite);
}

}  // namespace gltf_sampling
