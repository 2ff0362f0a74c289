/*
 * Registers every plug-in that the Windows program ships with its engine. Unlike the Linux table,
 * this list is fixed: the eight imported plug-ins plus the analytics core one built into the
 * executable, nine entries in all. The table is rebuilt as a local array on each call and walked
 * in order.
 */
#include "native_plugins.h"

#include "analytics_core_plugin.h"
#include "vaylo/plugin_names.h"

// Each of these lives in a library of its own that the executable imports by name.
extern "C" {
// dllimport resolves each of these functions through the executable's import table.
__declspec(dllimport) void VayloAudioPluginRegisterWithRegistrar(VayloPluginRegistrarRef);
__declspec(dllimport) void VayloFileDialogPluginRegisterWithRegistrar(VayloPluginRegistrarRef);
__declspec(dllimport) void VayloGlTexturePluginRegisterWithRegistrar(VayloPluginRegistrarRef);
__declspec(dllimport) void VayloSecureStoragePluginRegisterWithRegistrar(VayloPluginRegistrarRef);
__declspec(dllimport) void VayloOidcPluginRegisterWithRegistrar(VayloPluginRegistrarRef);
__declspec(dllimport) void VayloSharePluginRegisterWithRegistrar(VayloPluginRegistrarRef);
__declspec(dllimport) void VayloUrlLauncherPluginRegisterWithRegistrar(VayloPluginRegistrarRef);
__declspec(dllimport) void VayloWindowToFrontPluginRegisterWithRegistrar(VayloPluginRegistrarRef);
}

namespace {

// This struct is local to this file; the Linux runner has its own struct with the same shape.
struct NativePlugin {
    const char* registration_name;
    void (*register_with_registrar)(VayloPluginRegistrarRef);
};

}  // namespace

void RegisterNativePlugins(VayloEngineRef engine) {
    const NativePlugin plugins[] = {
        {VAYLO_PLUGIN_NAME_AUDIO, VayloAudioPluginRegisterWithRegistrar},
        {VAYLO_PLUGIN_NAME_FILE_DIALOG, VayloFileDialogPluginRegisterWithRegistrar},
        {VAYLO_PLUGIN_NAME_ANALYTICS_CORE, VayloAnalyticsCorePluginRegisterWithRegistrar},
        {VAYLO_PLUGIN_NAME_GL_TEXTURES, VayloGlTexturePluginRegisterWithRegistrar},
        {VAYLO_PLUGIN_NAME_SECURE_STORAGE, VayloSecureStoragePluginRegisterWithRegistrar},
        {VAYLO_PLUGIN_NAME_OIDC, VayloOidcPluginRegisterWithRegistrar},
        {VAYLO_PLUGIN_NAME_SHARE, VayloSharePluginRegisterWithRegistrar},
        {VAYLO_PLUGIN_NAME_URL_LAUNCHER, VayloUrlLauncherPluginRegisterWithRegistrar},
        {VAYLO_PLUGIN_NAME_WINDOW_TO_FRONT, VayloWindowToFrontPluginRegisterWithRegistrar},
    };
    for (const NativePlugin& plugin : plugins) {
        // Each plug-in gets the registrar the engine keys by that entry's name; array order is
        // registration order, with analytics core third.
        plugin.register_with_registrar(
            VayloEngineGetPluginRegistrar(engine, plugin.registration_name));
    }
}
