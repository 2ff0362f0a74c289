#include "analytics_core_plugin.h"

// No analytics back end ships with this build and the application never initialises the SDK, so
// the plug-in installs no channel handler: a call on its channel gets the engine's empty reply.
void VayloAnalyticsCorePluginRegisterWithRegistrar(VayloPluginRegistrarRef /*registrar*/) {}
