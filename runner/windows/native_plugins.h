#pragma once

#include "vaylo/engine.h"

// Registers the native plug-ins with the engine, each through the registrar the engine keeps
// under the plug-in's registration name, in a fixed order.
void RegisterNativePlugins(VayloEngineRef engine);
