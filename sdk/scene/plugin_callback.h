#pragma once
// The shape of plug-in entry points and the macro that exports them.
#include "sdk/scene/plugin_registrar.h"
#include "sdk/scene/ref.h"
#include "sdk/scene/status.h"

/// Marks a plug-in entry point: unmangled and visible from the library, so the host can bind it
/// by its name.
#define XSI_PLUGIN_CALLBACK extern "C" __attribute__((visibility("default")))

namespace XSI {

/// XSILoadPlugin: registers the plug-in's identity and items with the registrar it is given,
/// when the host loads the library; anything but success leaves the plug-in unloaded.
using PluginLoadCallback = CStatus (*)(PluginRegistrar&);
/// XSIUnloadPlugin: called with the same registrar before the host unloads the library.
using PluginUnloadCallback = CStatus (*)(const PluginRegistrar&);
/// Every item callback (`<item>_<event>`, such as `MyOperator_Update`) receives a reference to
/// its context (a Context or OperatorContext facade is built from it).
using ItemCallback = CStatus (*)(CRef&);

}  // namespace XSI
