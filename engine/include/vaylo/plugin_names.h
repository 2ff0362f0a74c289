/*
 * The native plug-ins, in the order the runner registers them. Each entry gives the registration
 * name the runner asks the engine's registrar for, the exported registration function of the
 * plug-in's library (or of the runner itself, for the idle analytics SDK), the library's base
 * name and the channel the app reaches it on.
 *
 *  #  registration name            function                                    library channel 1
 * VayloAudioPlugin             VayloAudioPluginRegisterWithRegistrar       vaylo_audio_plugin
 * vaylo/audio 2  VayloFileDialogPlugin        VayloFileDialogPluginRegisterWithRegistrar
 * vaylo_file_dialog_plugin     vaylo/file_dialog 3  VayloAnalyticsCorePlugin
 * VayloAnalyticsCorePluginRegisterWithRegistrar (in the runner)            vaylo/analytics_core 4
 * VayloGlTexturePlugin         VayloGlTexturePluginRegisterWithRegistrar   vaylo_gl_texture_plugin
 * vaylo/gl_textures 5  VayloSecureStoragePlugin     VayloSecureStoragePluginRegisterWithRegistrar
 * vaylo_secure_storage_plugin vaylo/secure_storage 6  VayloOidcPlugin
 * VayloOidcPluginRegisterWithRegistrar        vaylo_oidc_plugin            vaylo/oidc 7
 * VayloSharePlugin             VayloSharePluginRegisterWithRegistrar       vaylo_share_plugin
 * vaylo/share 8  VayloUrlLauncherPlugin       VayloUrlLauncherPluginRegisterWithRegistrar
 * vaylo_url_launcher_plugin    vaylo/url_launcher 9  VayloWindowToFrontPlugin
 * VayloWindowToFrontPluginRegisterWithRegistrar vaylo_window_to_front_plugin vaylo/window_to_front
 */
#ifndef VAYLO_PLUGIN_NAMES_H
#define VAYLO_PLUGIN_NAMES_H

/* Registration names, in registration order. */
#define VAYLO_PLUGIN_NAME_AUDIO "VayloAudioPlugin"
#define VAYLO_PLUGIN_NAME_FILE_DIALOG "VayloFileDialogPlugin"
#define VAYLO_PLUGIN_NAME_ANALYTICS_CORE "VayloAnalyticsCorePlugin"
#define VAYLO_PLUGIN_NAME_GL_TEXTURES "VayloGlTexturePlugin"
#define VAYLO_PLUGIN_NAME_SECURE_STORAGE "VayloSecureStoragePlugin"
#define VAYLO_PLUGIN_NAME_OIDC "VayloOidcPlugin"
#define VAYLO_PLUGIN_NAME_SHARE "VayloSharePlugin"
#define VAYLO_PLUGIN_NAME_URL_LAUNCHER "VayloUrlLauncherPlugin"
#define VAYLO_PLUGIN_NAME_WINDOW_TO_FRONT "VayloWindowToFrontPlugin"

/* Channels. */
#define VAYLO_CHANNEL_AUDIO "vaylo/audio"
#define VAYLO_CHANNEL_FILE_DIALOG "vaylo/file_dialog"
#define VAYLO_CHANNEL_ANALYTICS_CORE "vaylo/analytics_core"
#define VAYLO_CHANNEL_GL_TEXTURES "vaylo/gl_textures"
#define VAYLO_CHANNEL_SECURE_STORAGE "vaylo/secure_storage"
#define VAYLO_CHANNEL_OIDC "vaylo/oidc"
#define VAYLO_CHANNEL_SHARE "vaylo/share"
#define VAYLO_CHANNEL_URL_LAUNCHER "vaylo/url_launcher"
#define VAYLO_CHANNEL_WINDOW_TO_FRONT "vaylo/window_to_front"

#endif /* VAYLO_PLUGIN_NAMES_H */
