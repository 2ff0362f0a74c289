// The OpenGL ES textures plug-in's registration entry point (see gl_capabilities.h for what it
// answers on its channel).
#pragma once

#include "vaylo/plugin.h"

#ifdef __cplusplus
extern "C" {
#endif

VAYLO_PLUGIN_EXPORT void VayloGlTexturePluginRegisterWithRegistrar(
    VayloPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif
