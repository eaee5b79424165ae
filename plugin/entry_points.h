#pragma once
// The fourteen functions the host binds by name. Every one takes a single reference to what the
// host hands it, keeps nothing after it returns, and returns status code 0 whatever happened
// inside it: no result of a host call is examined.
#include "sdk/scene/plugin_callback.h"
#include "sdk/scene/ref.h"
#include "sdk/scene/status.h"

// Called once when the host loads the library. The registrar is fresh; fills in the plug-in's
// identity and registers its two operators and two commands. Returns 0.
XSI_PLUGIN_CALLBACK XSI::CStatus XSILoadPlugin(XSI::PluginRegistrar& in_reg);

// Called once when the host unloads the library, after the last callback of any item. Only logs
// "<registrar name> has been unloaded.". Returns 0.
XSI_PLUGIN_CALLBACK XSI::CStatus XSIUnloadPlugin(const XSI::PluginRegistrar& in_reg);

// Called for each new spline operator, with the operator as the context's source, before it is
// wired. Declares `InitLength` and the evaluation flags. Returns 0.
XSI_PLUGIN_CALLBACK XSI::CStatus ZelvarSpline_Define(XSI::CRef& in_ctxt);

// Called when a spline operator instance starts and ends; only logs. Returns 0.
XSI_PLUGIN_CALLBACK XSI::CStatus ZelvarSpline_Init(XSI::CRef& in_ctxt);
XSI_PLUGIN_CALLBACK XSI::CStatus ZelvarSpline_Term(XSI::CRef& in_ctxt);

// Called on each evaluation of a spline operator wired by ApplyZelvarSpline (input 0 the curve
// primitive ... input 4 the spine settings, output the blob). Writes the 1792-byte sample table
// into the output blob. Returns 0.
XSI_PLUGIN_CALLBACK XSI::CStatus ZelvarSpline_Update(XSI::CRef& in_ctxt);

// Called for each new vertebra operator, with the operator as the context's source, before it is
// wired. Declares `Percentage`, then `ID`, and the evaluation flags. Returns 0.
XSI_PLUGIN_CALLBACK XSI::CStatus ZelvarVertebra_Define(XSI::CRef& in_ctxt);

// Called when a vertebra operator instance starts and ends; only logs. Returns 0.
XSI_PLUGIN_CALLBACK XSI::CStatus ZelvarVertebra_Init(XSI::CRef& in_ctxt);
XSI_PLUGIN_CALLBACK XSI::CStatus ZelvarVertebra_Term(XSI::CRef& in_ctxt);

// Called on each evaluation of a vertebra operator wired by ApplyZelvarVertebra (input 2 the blob
// the spline operator writes). Writes the vertebra's global transform, or logs "NOT LINKED!" and
// writes nothing while the blob holds no complete table. Returns 0.
XSI_PLUGIN_CALLBACK XSI::CStatus ZelvarVertebra_Update(XSI::CRef& in_ctxt);

// Called once per command when the host sets it up, with the command as the context's source.
// Declares the description, the flag and the arguments. Returns 0.
XSI_PLUGIN_CALLBACK XSI::CStatus ApplyZelvarSpline_Init(XSI::CRef& in_ctxt);
XSI_PLUGIN_CALLBACK XSI::CStatus ApplyZelvarVertebra_Init(XSI::CRef& in_ctxt);

// Called on each run of a command, with the object names in the context's "Arguments". Creates
// one operator, adds a port per argument (argument 0 the output, argument i input i - 1) and
// stores the operator in "ReturnValue". Returns 0.
XSI_PLUGIN_CALLBACK XSI::CStatus ApplyZelvarSpline_Execute(XSI::CRef& in_ctxt);
XSI_PLUGIN_CALLBACK XSI::CStatus ApplyZelvarVertebra_Execute(XSI::CRef& in_ctxt);
