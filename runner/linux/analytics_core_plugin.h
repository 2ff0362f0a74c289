// The analytics SDK's start-up plug-in, linked into the runner. The application never
// initialises analytics in this build, so it stays idle.
#pragma once

#include "vaylo/plugin.h"

extern "C" VAYLO_PLUGIN_EXPORT void VayloAnalyticsCorePluginRegisterWithRegistrar(
    VayloPluginRegistrarRef registrar);
