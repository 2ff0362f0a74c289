// Puts a plug-in object behind its channel, for the registration functions of the plug-in
// libraries.
#pragma once

#include "toolkit/core/method_codec.h"

#include <vaylo/plugin.h>

#include <QPointer>

#include <cstdint>
#include <memory>
#include <span>

namespace vaylo::plugins {

// Hands every message on `channel` of the registrar's engine to
// plugin->handleMessage(message, reply), where reply answers it once.
//
// The plug-in hangs below the engine's view and goes with it, while the application may still
// send (its release step comes after the view): from then on the channel answers "unavailable"
// with `goneMessage` (which must outlive the engine: a string literal). The handler reaches the
// plug-in through a handle that outlives the plug-in and belongs to the engine, which frees it when
// it shuts down, after its messenger has stopped dispatching. A NULL registrar installs nothing.
template <class Plugin>
void installChannelHandler(VayloPluginRegistrarRef registrar, const char* channel, Plugin* plugin,
                           const char* goneMessage) {
    if (registrar == nullptr) {
        return;
    }
    struct Handle {
        QPointer<Plugin> plugin;
        const char* goneMessage;
    };
    const VayloMessageHandler dispatch = [](VayloMessengerRef messenger, const char*,
                                            const uint8_t* message, size_t size,
                                            VayloMessageResponseHandle* response, void* userData) {
        const auto* handle = static_cast<const Handle*>(userData);
        const auto reply = [messenger, response](const MethodBytes& bytes) {
            VayloMessengerSendResponse(messenger, response, bytes.data(), bytes.size());
        };
        if (!handle->plugin) {
            reply(encodeErrorReply("unavailable", handle->goneMessage));
            return;
        }
        handle->plugin->handleMessage(std::span<const std::uint8_t>(message, size), reply);
    };
    const VayloVoidCallback release = [](void* userData) { delete static_cast<Handle*>(userData); };
    auto handle = std::make_unique<Handle>(Handle{plugin, goneMessage});
    VayloMessengerSetHandler(VayloPluginRegistrarGetMessenger(registrar), channel, dispatch,
                             handle.get());
    VayloPluginRegistrarAddDestructionHandler(registrar, release, handle.release());
}

}  // namespace vaylo::plugins
