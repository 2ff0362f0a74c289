// The native plug-ins the runner registers with the engine.
#pragma once

#include "vaylo/engine.h"

#include <vector>

namespace vaylo::runner {

struct NativePlugin {
    const char* registrationName;
    void (*registerWithRegistrar)(VayloPluginRegistrarRef registrar);
};

// The plug-ins built into this program, in registration order.
const std::vector<NativePlugin>& nativePlugins();

// Fetches each plug-in's registrar by its registration name and hands it to the plug-in.
void registerNativePlugins(VayloEngineRef engine);

}  // namespace vaylo::runner
