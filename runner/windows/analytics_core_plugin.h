#pragma once

#include "vaylo/engine.h"

#ifdef __cplusplus
extern "C" {
#endif

// The analytics SDK's start-up plug-in, built into the program. The application never initialises
// the SDK in this build, so it stays idle.
void VayloAnalyticsCorePluginRegisterWithRegistrar(VayloPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif
