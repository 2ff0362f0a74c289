/*
 * Builds the table of native plug-ins compiled into this program and registers each one with an
 * engine. Which entries exist is fixed at compile time by the VAYLO_WITH_PLUGIN_* macros; the
 * analytics core entry has no macro, so it is in every build. nativePlugins() builds the table
 * once, on its first call, and registerNativePlugins() walks it in table order, asking the engine
 * for a registrar under each entry's name and passing that registrar to the entry's function.
 */
#include "runner/linux/native_plugins.h"

#include "runner/linux/analytics_core_plugin.h"
#include "vaylo/plugin.h"
#include "vaylo/plugin_names.h"

// Each plug-in library exports one registration function; it is linked when its library is built.
extern "C" {
#ifdef VAYLO_WITH_PLUGIN_AUDIO
// Declared only when its macro is set, so the table below names the function only in builds that
// enable this plug-in.
void VayloAudioPluginRegisterWithRegistrar(VayloPluginRegistrarRef registrar);
#endif
#ifdef VAYLO_WITH_PLUGIN_FILE_DIALOG
void VayloFileDialogPluginRegisterWithRegistrar(VayloPluginRegistrarRef registrar);
#endif
#ifdef VAYLO_WITH_PLUGIN_GL_TEXTURES
void VayloGlTexturePluginRegisterWithRegistrar(VayloPluginRegistrarRef registrar);
#endif
#ifdef VAYLO_WITH_PLUGIN_SECURE_STORAGE
void VayloSecureStoragePluginRegisterWithRegistrar(VayloPluginRegistrarRef registrar);
#endif
#ifdef VAYLO_WITH_PLUGIN_OIDC
void VayloOidcPluginRegisterWithRegistrar(VayloPluginRegistrarRef registrar);
#endif
#ifdef VAYLO_WITH_PLUGIN_SHARE
void VayloSharePluginRegisterWithRegistrar(VayloPluginRegistrarRef registrar);
#endif
#ifdef VAYLO_WITH_PLUGIN_URL_LAUNCHER
void VayloUrlLauncherPluginRegisterWithRegistrar(VayloPluginRegistrarRef registrar);
#endif
#ifdef VAYLO_WITH_PLUGIN_WINDOW_TO_FRONT
void VayloWindowToFrontPluginRegisterWithRegistrar(VayloPluginRegistrarRef registrar);
#endif
}

namespace vaylo::runner {

const std::vector<NativePlugin>& nativePlugins() {
    // A function-local static is initialised once, on the first call, and the language makes that
    // initialisation thread-safe; later calls return the same vector, whose order here is the
    // registration order.
    static const std::vector<NativePlugin> plugins = {
#ifdef VAYLO_WITH_PLUGIN_AUDIO
        {VAYLO_PLUGIN_NAME_AUDIO, &VayloAudioPluginRegisterWithRegistrar},
#endif
#ifdef VAYLO_WITH_PLUGIN_FILE_DIALOG
        {VAYLO_PLUGIN_NAME_FILE_DIALOG, &VayloFileDialogPluginRegisterWithRegistrar},
#endif
        {VAYLO_PLUGIN_NAME_ANALYTICS_CORE, &VayloAnalyticsCorePluginRegisterWithRegistrar},
#ifdef VAYLO_WITH_PLUGIN_GL_TEXTURES
        {VAYLO_PLUGIN_NAME_GL_TEXTURES, &VayloGlTexturePluginRegisterWithRegistrar},
#endif
#ifdef VAYLO_WITH_PLUGIN_SECURE_STORAGE
        {VAYLO_PLUGIN_NAME_SECURE_STORAGE, &VayloSecureStoragePluginRegisterWithRegistrar},
#endif
#ifdef VAYLO_WITH_PLUGIN_OIDC
        {VAYLO_PLUGIN_NAME_OIDC, &VayloOidcPluginRegisterWithRegistrar},
#endif
#ifdef VAYLO_WITH_PLUGIN_SHARE
        {VAYLO_PLUGIN_NAME_SHARE, &VayloSharePluginRegisterWithRegistrar},
#endif
#ifdef VAYLO_WITH_PLUGIN_URL_LAUNCHER
        {VAYLO_PLUGIN_NAME_URL_LAUNCHER, &VayloUrlLauncherPluginRegisterWithRegistrar},
#endif
#ifdef VAYLO_WITH_PLUGIN_WINDOW_TO_FRONT
        {VAYLO_PLUGIN_NAME_WINDOW_TO_FRONT, &VayloWindowToFrontPluginRegisterWithRegistrar},
#endif
    };
    return plugins;
}

void registerNativePlugins(VayloEngineRef engine) {
    for (const NativePlugin& plugin : nativePlugins()) {
        // The registrar is looked up separately for each plug-in by its registration name, so each
        // plug-in receives only its own registrar.
        plugin.registerWithRegistrar(
            VayloEngineGetPluginRegistrar(engine, plugin.registrationName));
    }
}

}  // namespace vaylo::runner
