// A plug-in given by name is found in the plug-in folder only; anything else is a path.
#include "runner/run/plugin_location.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

fs::path FreshFolder(const std::string& name) {
  const fs::path folder =
      fs::temp_directory_path() / ("zelvar_plugin_location_" + std::to_string(::getpid())) / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

TEST(PluginLocation, NamesAreThoseWithoutASlashOrALibrarySuffix) {
  const struct {
    const char* value;
    bool name;
  } cases[] = {
      {"ZelvarSpline", true},
      {"Zelvar", true},
      {"..", true},
      {"ZelvarSpline.so", false},
      {"./ZelvarSpline", false},
      {"/opt/zelvar/Zelvar.so", false},
      {"lib/Zelvar", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runner::IsPluginName(c.value), c.name) << '"' << c.value << '"';
  }
}

// The installed folder is tried before the build tree's; a folder that is not there is skipped.
TEST(PluginLocation, FolderIsTheFirstCandidateThatExists) {
  const fs::path root = FreshFolder("tree");
  fs::create_directories(root / "bin");
  fs::create_directories(root / "plugin");
  EXPECT_EQ(runner::FindPluginFolder(root / "bin", {"../lib/zelvar", "../plugin"}),
            root / "plugin");
  fs::create_directories(root / "lib" / "zelvar");
  EXPECT_EQ(runner::FindPluginFolder(root / "bin", {"../lib/zelvar", "../plugin"}),
            root / "lib" / "zelvar");
  EXPECT_EQ(runner::FindPluginFolder(root / "bin", {"../none"}), fs::path());
  EXPECT_EQ(runner::FindPluginFolder(fs::path(), {"."}), fs::path());
}

TEST(PluginLocation, NameIsALibraryOfThePluginFolderAndAPathIsAsGiven) {
  const fs::path folder = FreshFolder("plugins");
  std::ofstream(folder / "ZelvarSpline.so") << "";
  std::ofstream(folder / "Zelvar.so") << "";
  fs::create_directories(folder / "Folder.so");
  // A library of the same name in the current folder is not looked at.
  const fs::path elsewhere = FreshFolder("elsewhere");
  std::ofstream(elsewhere / "Other.so") << "";
  fs::current_path(elsewhere);

  EXPECT_EQ(runner::ChoosePlugin("Zelvar", folder).path, (folder / "Zelvar.so").string());
  // A path without a '/' is the current folder's file, never one along the loader's paths.
  EXPECT_EQ(runner::ChoosePlugin("Other.so", folder).path, "./Other.so");
  EXPECT_EQ(runner::ChoosePlugin("/x/y.so", fs::path()).path, "/x/y.so");
  EXPECT_EQ(runner::ChoosePlugin("lib/y.so", fs::path()).path, "lib/y.so");
  const struct {
    const char* name;
    fs::path folder;
    std::string error;
  } failures[] = {
      {"Other", folder,
       "no plug-in \"Other\" in " + folder.string() +
           " (it has: Zelvar, ZelvarSpline); give a library by its path"},
      {"Folder", folder, "no plug-in \"Folder\" in " + folder.string()},
      {"Zelvar", fs::path(), "no plug-in folder beside zelvar-rig to find \"Zelvar\" in"},
  };
  for (const auto& c : failures) {
    const runner::PluginChoice choice = runner::ChoosePlugin(c.name, c.folder);
    EXPECT_EQ(choice.path, "") << c.name;
    EXPECT_EQ(choice.error.rfind(c.error, 0), 0u) << c.name << ": " << choice.error;
  }
}

}  // namespace
