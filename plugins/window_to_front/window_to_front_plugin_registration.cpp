// The exported registration function: installs the plug-in's handler on the channel
// "vaylo/window_to_front". The plug-in hangs below the engine's view, so it goes away with the
// engine.
#include "plugins/channel/plugin_channel.h"
#include "plugins/window_to_front/window_to_front_plugin.h"

#include <vaylo/plugin.h>
#include <vaylo/plugin_names.h>

extern "C" VAYLO_PLUGIN_EXPORT void VayloWindowToFrontPluginRegisterWithRegistrar(
    VayloPluginRegistrarRef registrar) {
    VayloViewRef view = VayloPluginRegistrarGetView(registrar);
    auto* host = view ? static_cast<QWidget*>(VayloViewGetNativeHandle(view)) : nullptr;
    auto* plugin = new vaylo::plugins::WindowToFrontPlugin(host, host);
    vaylo::plugins::installChannelHandler(registrar, VAYLO_CHANNEL_WINDOW_TO_FRONT, plugin,
                                          "the window plug-in has shut down");
}
