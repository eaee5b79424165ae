#include "runner/run/plugin_location.h"

#include <algorithm>
#include <system_error>

namespace runner {

namespace fs = std::filesystem;

fs::path ProgramFolder() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : program.parent_path();
}

fs::path FindPluginFolder(const fs::path& programFolder,
                          const std::vector<std::string>& candidates) {
  if (programFolder.empty()) {
    return {};
  }
  for (const std::string& candidate : candidates) {
    const fs::path folder = (programFolder / candidate).lexically_normal();
    std::error_code error;
    if (fs::is_directory(folder, error)) {
      return folder;
    }
  }
  return {};
}

bool IsPluginName(const std::string& value) {
  const std::string suffix = ".so";
  const bool endsInSo = value.size() >= suffix.size() &&
                        value.compare(value.size() - suffix.size(), suffix.size(), suffix) == 0;
  return !value.empty() && value.find('/') == std::string::npos && !endsInSo;
}

namespace {

// The names of the libraries in `folder`, sorted, joined by ", "; "none" when it has none.
std::string LibraryNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().extension() == ".so" && entry->is_regular_file(error)) {
      names.push_back(entry->path().stem().string());
    }
  }
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) {
    joined += (joined.empty() ? "" : ", ") + name;
  }
  return joined.empty() ? "none" : joined;
}

}  // namespace

PluginChoice ChoosePlugin(const std::string& value, const fs::path& pluginFolder) {
  if (value.empty()) {
    return {"", kEmptyPluginError};
  }
  if (!IsPluginName(value)) {
    // A path without a '/' is the file in the current folder: given to the loader as it is, it
    // would be searched for along LD_LIBRARY_PATH and the system's folders instead.
    return {value.find('/') == std::string::npos ? "./" + value : value, ""};
  }
  if (pluginFolder.empty()) {
    return {"", "no plug-in folder beside zelvar-rig to find \"" + value +
                    "\" in; give the library by its path"};
  }
  const fs::path library = pluginFolder / (value + ".so");
  std::error_code error;
  if (!fs::is_regular_file(library, error)) {
    return {"", "no plug-in \"" + value + "\" in " + pluginFolder.string() +
                    " (it has: " + LibraryNames(pluginFolder) + "); give a library by its path"};
  }
  return {library.string(), ""};
}

}  // namespace runner
