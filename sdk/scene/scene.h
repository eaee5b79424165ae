#pragma once
/// \file
/// Everything a plug-in sees of the host's scene API, in namespace XSI: include this one header.
#include "sdk/scene/application.h"
#include "sdk/scene/base.h"
#include "sdk/scene/command.h"
#include "sdk/scene/context.h"
#include "sdk/scene/custom_operator.h"
#include "sdk/scene/fcurve.h"
#include "sdk/scene/geometry.h"
#include "sdk/scene/kinematic_state.h"
#include "sdk/scene/plugin_callback.h"
#include "sdk/scene/plugin_registrar.h"
#include "sdk/scene/ref.h"
#include "sdk/scene/status.h"
#include "sdk/scene/string.h"
#include "sdk/scene/user_data_blob.h"
#include "sdk/scene/value.h"
