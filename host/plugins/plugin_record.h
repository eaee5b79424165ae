#pragma once
// The host's record of one loaded plug-in library.
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/plugins/registrar.h"
#include "host/plugins/shared_library.h"
#include "sdk/scene/plugin_callback.h"

namespace host {

struct Host::LoadedPlugin {
  int id = 0;
  std::string path;
  // Declared first so that it is closed last, after everything that points into it.
  SharedLibrary library;
  std::unique_ptr<Registrar> registrar;
  XSI::PluginUnloadCallback unload = nullptr;
  std::vector<std::string> operatorTypes;
  std::vector<std::string> commands;
};

}  // namespace host
