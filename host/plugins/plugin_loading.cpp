// Loading and unloading plug-in libraries: the entry points are found by their exported names.
#include <algorithm>

#include "host/host.h"
#include "host/plugins/plugin_record.h"
#include "host/plugins/thrown_description.h"

namespace host {
namespace {

// The address of an exported function, as the function pointer type it is called through.
template <typename Function>
Function Bind(const SharedLibrary& library, const std::string& name) {
  // Symbol gives null for a name the library does not export, and that null comes through the
  // cast, so callers test the result before calling it.
  return reinterpret_cast<Function>(library.Symbol(name));
}

}  // namespace

LoadResult Host::LoadPlugin(const std::string& path) {
  LoadResult result;
  auto plugin = std::make_unique<LoadedPlugin>();
  std::string loaderError;
  if (!plugin->library.Open(path, loaderError)) {
    result.error = "Cannot load plug-in library " + path + ": " + loaderError;
    AppendLog(result.error, kSeverityError);
    return result;
  }
  const auto load = Bind<XSI::PluginLoadCallback>(plugin->library, "XSILoadPlugin");
  if (load == nullptr) {
    result.error = "Plug-in library " + path + " does not export XSILoadPlugin";
    AppendLog(result.error, kSeverityError);
    return result;
  }

  plugin->id = nextPluginId_++;
  plugin->path = path;
  plugin->registrar = std::make_unique<Registrar>(plugin->id, path);
  XSI::PluginRegistrar registrar{XSI::CRef(plugin->registrar.get())};
  std::string thrown;
  const XSI::CStatus status = [&] {
    CurrentHostScope working(this);
    try {
      return load(registrar);
    } catch (...) {
      // Described before the library, where the exception's type may live, is closed.
      thrown = DescribeThrown(std::current_exception());
      return XSI::CStatus(XSI::CStatus::Fail);
    }
  }();
  if (!thrown.empty()) {
    result.error = "XSILoadPlugin of " + path + " threw " + thrown + "; the library is not loaded";
    AppendLog(result.error, kSeverityError);
    return result;
  }
  if (!status.Succeeded()) {
    result.error =
        "XSILoadPlugin of " + path + " " + FailureText(status) + "; the library is not loaded";
    AppendLog(result.error, kSeverityError);
    return result;
  }

  const PluginRegistration& record = plugin->registrar->Record();
  const std::string pluginName = record.name.empty() ? path : record.name;
  auto bindCallback = [&](const std::string& symbol, const std::string& item) {
    auto callback = Bind<XSI::ItemCallback>(plugin->library, symbol);
    if (callback == nullptr) {
      result.missingCallbacks.push_back(symbol);
      AppendLog("Plug-in " + pluginName + ": " + item + " has no callback " + symbol +
                    " (not exported by " + path + ")",
                kSeverityWarning);
    }
    return callback;
  };

  plugin->unload = Bind<XSI::PluginUnloadCallback>(plugin->library, "XSIUnloadPlugin");
  if (plugin->unload == nullptr) {
    result.missingCallbacks.push_back("XSIUnloadPlugin");
    AppendLog("Plug-in " + pluginName + ": " + path + " does not export XSIUnloadPlugin",
              kSeverityWarning);
  }

  for (const std::string& type : record.operators) {
    if (HasOperatorType(type) || FindCommand(type) != nullptr) {
      AppendLog("Plug-in " + pluginName + ": operator " + type +
                    " is already registered; this registration is ignored",
                kSeverityWarning);
      continue;
    }
    OperatorCallbacks callbacks;
    callbacks.define = bindCallback(type + "_Define", "operator " + type);
    callbacks.init = bindCallback(type + "_Init", "operator " + type);
    callbacks.update = bindCallback(type + "_Update", "operator " + type);
    callbacks.term = bindCallback(type + "_Term", "operator " + type);
    operatorTypes_[type] = OperatorType{plugin->id, callbacks, std::make_shared<ReadPlan>()};
    plugin->operatorTypes.push_back(type);
  }

  std::vector<CommandDefinition*> newCommands;
  for (const RegisteredItem& item : record.commands) {
    if (FindCommand(item.name) != nullptr || HasOperatorType(item.name)) {
      AppendLog("Plug-in " + pluginName + ": command " + item.name +
                    " is already registered; this registration is ignored",
                kSeverityWarning);
      continue;
    }
    CommandCallbacks callbacks;
    callbacks.init = bindCallback(item.name + "_Init", "command " + item.name);
    callbacks.execute = bindCallback(item.name + "_Execute", "command " + item.name);
    auto command =
        std::make_unique<CommandDefinition>(item.name, item.scriptName, plugin->id, callbacks);
    newCommands.push_back(command.get());
    commands_[item.name] = std::move(command);
    plugin->commands.push_back(item.name);
  }

  observation_.registrations.push_back(record);
  result.ok = true;
  result.pluginId = plugin->id;
  plugins_.push_back(std::move(plugin));

  // Commands are declared once their plug-in is known, so that their Init may use the host.
  for (CommandDefinition* command : newCommands) {
    if (command->Callbacks().init == nullptr) {
      continue;
    }
    CallbackContext context(command, nullptr);
    const std::size_t thrownBefore = thrownCount_;
    const XSI::CStatus initStatus =
        Call(command->Callbacks().init, context, command->PluginId(), command->Name(), "Init");
    if (!initStatus.Succeeded() && thrownCount_ == thrownBefore) {
      AppendLog(command->Name() + "_Init " + FailureText(initStatus), kSeverityWarning);
    }
  }
  return result;
}

bool Host::UnloadPlugin(int pluginId) {
  const auto found = std::find_if(plugins_.begin(), plugins_.end(),
                                  [&](const auto& plugin) { return plugin->id == pluginId; });
  if (found == plugins_.end()) {
    return false;
  }
  LoadedPlugin& plugin = **found;

  // Operators whose code is about to go are ended and removed, before XSIUnloadPlugin: each
  // ended in creation order, then all removed in one pass (one at a time costs the square).
  std::vector<Operator*> owned;
  for (const auto& op : scene_.Operators()) {
    if (op->PluginId() == pluginId) {
      owned.push_back(op.get());
    }
  }
  for (Operator* op : owned) {
    Terminate(*op);
  }
  scene_.DestroyOperatorsOf(pluginId);
  for (const std::string& type : plugin.operatorTypes) {
    operatorTypes_.erase(type);
  }
  for (const std::string& name : plugin.commands) {
    commands_.erase(name);
  }

  if (plugin.unload != nullptr) {
    const XSI::PluginRegistrar registrar{XSI::CRef(plugin.registrar.get())};
    const std::size_t thrownBefore = thrownCount_;
    const XSI::CStatus status = [&] {
      CurrentHostScope working(this);
      try {
        return plugin.unload(registrar);
      } catch (...) {
        KeepThrown(pluginId, "XSIUnloadPlugin", std::current_exception(), nullptr);
        return XSI::CStatus(XSI::CStatus::Fail);
      }
    }();
    if (!status.Succeeded() && thrownCount_ == thrownBefore) {
      AppendLog("XSIUnloadPlugin of " + plugin.path + " " + FailureText(status), kSeverityWarning);
    }
  }
  plugins_.erase(found);  // closes the library
  return true;
}

}  // namespace host
