// The exported registration function: installs the plug-in's handler on the channel
// "vaylo/oidc". The plug-in hangs below the engine's view, so it goes away with the engine.
#include "plugins/oidc/oidc_plugin.h"

#include <vaylo/plugin.h>
#include <vaylo/plugin_names.h>

#include <QPointer>
#include <QWidget>

namespace {

void handleOidcMessage(VayloMessengerRef messenger, const char*, const uint8_t* message,
                       size_t size, VayloMessageResponseHandle* response, void* userData) {
    auto* plugin = static_cast<QPointer<vaylo::plugins::OidcPlugin>*>(userData);
    const auto reply = [messenger, response](const vaylo::MethodBytes& bytes) {
        VayloMessengerSendResponse(messenger, response, bytes.data(), bytes.size());
    };
    if (!*plugin) {
        reply(vaylo::encodeErrorReply("unavailable", "the sign-in plug-in has shut down"));
        return;
    }
    (*plugin)->handleMessage(std::span<const std::uint8_t>(message, size), reply);
}

}  // namespace

extern "C" VAYLO_PLUGIN_EXPORT void VayloOidcPluginRegisterWithRegistrar(
    VayloPluginRegistrarRef registrar) {
    VayloMessengerRef messenger = VayloPluginRegistrarGetMessenger(registrar);
    VayloViewRef view = VayloPluginRegistrarGetView(registrar);
    auto* host = view ? static_cast<QWidget*>(VayloViewGetNativeHandle(view)) : nullptr;
    auto* plugin = new vaylo::plugins::OidcPlugin({}, host);
    auto* handle = new QPointer<vaylo::plugins::OidcPlugin>(plugin);  // one per engine
    VayloMessengerSetHandler(messenger, VAYLO_CHANNEL_OIDC, &handleOidcMessage, handle);
}
