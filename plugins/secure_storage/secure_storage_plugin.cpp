// Registration of the secure-storage plug-in on its channel.
#include "plugins/secure_storage/encrypted_value_store.h"

#include <vaylo/plugin.h>
#include <vaylo/plugin_names.h>
#include "toolkit/core/method_codec.h"

#include <QStandardPaths>

namespace {

using vaylo::securestorage::EncryptedValueStore;

void respond(VayloMessengerRef messenger, VayloMessageResponseHandle* handle,
             const vaylo::MethodBytes& bytes) {
    VayloMessengerSendResponse(messenger, handle, bytes.data(), bytes.size());
}

void onMessage(VayloMessengerRef messenger, const char*, const uint8_t* message, size_t size,
               VayloMessageResponseHandle* response, void* userData) {
    auto* store = static_cast<EncryptedValueStore*>(userData);
    vaylo::MethodCall call;
    try {
        call = vaylo::decodeMethodCall(std::span<const std::uint8_t>(message, size));
    } catch (const std::exception&) {
        respond(messenger, response,
                vaylo::encodeErrorReply("invalid-call", "Malformed method call"));
        return;
    }
    store->handle(call.method, call.args,
                  [messenger, response](vaylo::securestorage::StoreReply reply) {
                      respond(messenger, response,
                              reply.ok ? vaylo::encodeSuccessReply(reply.value)
                                       : vaylo::encodeErrorReply(reply.code, reply.message));
                  });
}

}  // namespace

extern "C" VAYLO_PLUGIN_EXPORT void VayloSecureStoragePluginRegisterWithRegistrar(
    VayloPluginRegistrarRef registrar) {
    VayloMessengerRef messenger = VayloPluginRegistrarGetMessenger(registrar);
    const QString directory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                              QStringLiteral("/secure_storage");
    // Lives as long as the process: the engine keeps calling the handler until it shuts down.
    static auto* store = new EncryptedValueStore(
        directory, std::make_unique<vaylo::securestorage::KeychainKeySource>());
    VayloMessengerSetHandler(messenger, VAYLO_CHANNEL_SECURE_STORAGE, &onMessage, store);
}
