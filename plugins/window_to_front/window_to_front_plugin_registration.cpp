// The exported registration function: installs the plug-in's handler on the channel
// "vaylo/window_to_front". The plug-in hangs below the engine's view, so it goes away with the
// engine.
#include "plugins/window_to_front/window_to_front_plugin.h"

#include <vaylo/plugin.h>
#include <vaylo/plugin_names.h>

namespace {

void handleWindowMessage(VayloMessengerRef messenger, const char*, const uint8_t* message,
                         size_t size, VayloMessageResponseHandle* response, void* userData) {
    auto* plugin = static_cast<QPointer<vaylo::plugins::WindowToFrontPlugin>*>(userData);
    const auto reply = [messenger, response](const vaylo::MethodBytes& bytes) {
        VayloMessengerSendResponse(messenger, response, bytes.data(), bytes.size());
    };
    if (!*plugin) {
        reply(vaylo::encodeErrorReply("unavailable", "the window plug-in has shut down"));
        return;
    }
    (*plugin)->handleMessage(std::span<const std::uint8_t>(message, size), reply);
}

}  // namespace

extern "C" VAYLO_PLUGIN_EXPORT void VayloWindowToFrontPluginRegisterWithRegistrar(
    VayloPluginRegistrarRef registrar) {
    VayloMessengerRef messenger = VayloPluginRegistrarGetMessenger(registrar);
    VayloViewRef view = VayloPluginRegistrarGetView(registrar);
    auto* host = view ? static_cast<QWidget*>(VayloViewGetNativeHandle(view)) : nullptr;
    auto* plugin = new vaylo::plugins::WindowToFrontPlugin(host, host);
    auto* handle = new QPointer<vaylo::plugins::WindowToFrontPlugin>(plugin);  // one per engine
    VayloMessengerSetHandler(messenger, VAYLO_CHANNEL_WINDOW_TO_FRONT, &handleWindowMessage,
                             handle);
}
