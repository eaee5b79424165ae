#pragma once
// The shape of plug-in entry points and the macro that exports them.
#include "sdk/scene/plugin_registrar.h"
#include "sdk/scene/ref.h"
#include "sdk/scene/status.h"

// Marks a plug-in entry point: unmangled and visible from the library, so the host can bind it
// by its name.
#define XSI_PLUGIN_CALLBACK extern "C" __attribute__((visibility("default")))

namespace XSI {

// XSILoadPlugin and XSIUnloadPlugin receive the registrar.
using PluginLoadCallback = CStatus (*)(PluginRegistrar&);
using PluginUnloadCallback = CStatus (*)(const PluginRegistrar&);
// Every item callback (`<item>_<event>`) receives a reference to its context.
using ItemCallback = CStatus (*)(CRef&);

}  // namespace XSI
