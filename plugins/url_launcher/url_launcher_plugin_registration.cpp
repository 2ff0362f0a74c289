// The exported registration function: installs the plug-in's handler on the channel
// "vaylo/url_launcher". The plug-in hangs below the engine's view, so it goes away with the
// engine.
#include "plugins/channel/plugin_channel.h"
#include "plugins/url_launcher/url_launcher_plugin.h"

#include <vaylo/plugin.h>
#include <vaylo/plugin_names.h>

#include <QWidget>

extern "C" VAYLO_PLUGIN_EXPORT void VayloUrlLauncherPluginRegisterWithRegistrar(
    VayloPluginRegistrarRef registrar) {
    VayloViewRef view = VayloPluginRegistrarGetView(registrar);
    auto* host = view ? static_cast<QWidget*>(VayloViewGetNativeHandle(view)) : nullptr;
    auto* plugin = new vaylo::plugins::UrlLauncherPlugin({}, host);
    vaylo::plugins::installChannelHandler(registrar, VAYLO_CHANNEL_URL_LAUNCHER, plugin,
                                          "the URL plug-in has shut down");
}
