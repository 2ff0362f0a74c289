// The exported registration function: installs the plug-in's handler on the channel
// "vaylo/audio". The plug-in hangs below the engine's view, so it goes away with the engine.
#include "plugins/audio/audio_plugin.h"
#include "plugins/channel/plugin_channel.h"

#include <vaylo/plugin.h>
#include <vaylo/plugin_names.h>

#include <QWidget>

extern "C" VAYLO_PLUGIN_EXPORT void VayloAudioPluginRegisterWithRegistrar(
    VayloPluginRegistrarRef registrar) {
    VayloViewRef view = VayloPluginRegistrarGetView(registrar);
    auto* host = view ? static_cast<QWidget*>(VayloViewGetNativeHandle(view)) : nullptr;
    using vaylo::plugins::AudioPlugin;
    // Qt Multimedia loads with the first sound, not with the program.
    auto* plugin =
        new AudioPlugin(AudioPlugin::bundleAssetRoot(),
                        AudioPlugin::libraryBackend(AudioPlugin::bundleBackendLibrary()), host);
    vaylo::plugins::installChannelHandler(registrar, VAYLO_CHANNEL_AUDIO, plugin,
                                          "the audio plug-in has shut down");
}
