#include "runner/linux/analytics_core_plugin.h"

// Registers no channel handler and initialises nothing: no analytics back end is present.
void VayloAnalyticsCorePluginRegisterWithRegistrar(VayloPluginRegistrarRef /*registrar*/) {}
