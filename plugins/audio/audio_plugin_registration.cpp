// The exported registration function: installs the plug-in's handler on the channel
// "vaylo/audio". The plug-in hangs below the engine's view, so it goes away with the engine.
#include "plugins/audio/audio_plugin.h"

#include <vaylo/plugin.h>
#include <vaylo/plugin_names.h>

#include <QPointer>
#include <QWidget>

namespace {

void handleAudioMessage(VayloMessengerRef messenger, const char*, const uint8_t* message,
                        size_t size, VayloMessageResponseHandle* response, void* userData) {
    auto* plugin = static_cast<QPointer<vaylo::plugins::AudioPlugin>*>(userData);
    const auto reply = [messenger, response](const vaylo::MethodBytes& bytes) {
        VayloMessengerSendResponse(messenger, response, bytes.data(), bytes.size());
    };
    if (!*plugin) {
        reply(vaylo::encodeErrorReply("unavailable", "the audio plug-in has shut down"));
        return;
    }
    (*plugin)->handleMessage(std::span<const std::uint8_t>(message, size), reply);
}

}  // namespace

extern "C" VAYLO_PLUGIN_EXPORT void VayloAudioPluginRegisterWithRegistrar(
    VayloPluginRegistrarRef registrar) {
    VayloMessengerRef messenger = VayloPluginRegistrarGetMessenger(registrar);
    VayloViewRef view = VayloPluginRegistrarGetView(registrar);
    auto* host = view ? static_cast<QWidget*>(VayloViewGetNativeHandle(view)) : nullptr;
    using vaylo::plugins::AudioPlugin;
    // Qt Multimedia loads with the first sound, not with the program.
    auto* plugin =
        new AudioPlugin(AudioPlugin::bundleAssetRoot(),
                        AudioPlugin::libraryBackend(AudioPlugin::bundleBackendLibrary()), host);
    // The handle outlives the plug-in (a message after shutdown finds it empty); one per engine.
    auto* handle = new QPointer<vaylo::plugins::AudioPlugin>(plugin);
    VayloMessengerSetHandler(messenger, VAYLO_CHANNEL_AUDIO, &handleAudioMessage, handle);
}
