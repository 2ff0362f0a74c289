// The exported registration function: installs the plug-in's handler on the channel
// "vaylo/oidc". The plug-in hangs below the engine's view, so it goes away with the engine.
#include "plugins/channel/plugin_channel.h"
#include "plugins/oidc/oidc_plugin.h"

#include <vaylo/plugin.h>
#include <vaylo/plugin_names.h>

#include <QWidget>

extern "C" VAYLO_PLUGIN_EXPORT void VayloOidcPluginRegisterWithRegistrar(
    VayloPluginRegistrarRef registrar) {
    VayloViewRef view = VayloPluginRegistrarGetView(registrar);
    auto* host = view ? static_cast<QWidget*>(VayloViewGetNativeHandle(view)) : nullptr;
    auto* plugin = new vaylo::plugins::OidcPlugin({}, host);
    vaylo::plugins::installChannelHandler(registrar, VAYLO_CHANNEL_OIDC, plugin,
                                          "the sign-in plug-in has shut down");
}
