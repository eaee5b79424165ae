#pragma once
// Where zelvar-rig finds a plug-in library that is given by its name ("ZelvarSpline") rather than
// by its path: in its plug-in folder, found relative to the program itself, so that an installed
// tree works wherever it is moved.
#include <filesystem>
#include <string>
#include <vector>

namespace runner {

// The folder that holds the running program, read from /proc/self/exe; empty when it cannot be
// read.
std::filesystem::path ProgramFolder();

// The first of `candidates` (each relative to `programFolder`) that is a folder, made absolute and
// normal; empty when none is.
std::filesystem::path FindPluginFolder(const std::filesystem::path& programFolder,
                                       const std::vector<std::string>& candidates);

// Whether `value` names a plug-in rather than giving a path: it holds no '/' and does not end in
// ".so". A name is looked up in the plug-in folder only, never along the loader's search path nor
// in the current folder.
bool IsPluginName(const std::string& value);

// The library a --plugin value stands for. A path is taken as given, except that one without a
// '/' ("x.so") becomes "./x.so", the file in the current folder, which the loader then opens
// without searching its library paths; a name is the file <name>.so in `pluginFolder`, which
// must exist, else `error` says what the folder has.
struct PluginChoice {
  std::string path;   // empty when the name names no library
  std::string error;  // why, when `path` is empty
};
PluginChoice ChoosePlugin(const std::string& value, const std::filesystem::path& pluginFolder);

// What an empty --plugin value is told.
inline constexpr const char* kEmptyPluginError =
    "--plugin is empty: give a plug-in's name (ZelvarSpline or Zelvar) or a library's path";

}  // namespace runner
