/*
 * Registers a plain C callback on the GL textures channel. Each message goes to
 * handleGlTexturesMessage, and the resulting bytes are sent back as the message's single response.
 */
#include "gl_texture_plugin.h"

#include "gl_capabilities.h"
#include "vaylo/plugin_names.h"

namespace {

// The user-data pointer is ignored because the handler keeps no state.
void onMessage(VayloMessengerRef messenger, const char*, const uint8_t* message, size_t size,
               VayloMessageResponseHandle* response, void*) {
    // No exception may cross the C boundary: anything unexpected becomes an error reply.
    vaylo::MethodBytes reply;
    try {
        reply = vaylo::gltextures::handleGlTexturesMessage({message, size});
    } catch (const std::exception& e) {
        reply = vaylo::encodeErrorReply("internal", e.what());
    }
    // Reached on both paths, so every message gets exactly one response.
    VayloMessengerSendResponse(messenger, response, reply.data(), reply.size());
}

}  // namespace

void VayloGlTexturePluginRegisterWithRegistrar(VayloPluginRegistrarRef registrar) {
    // With a null registrar or messenger, no handler is installed.
    if (!registrar)
        return;
    VayloMessengerRef messenger = VayloPluginRegistrarGetMessenger(registrar);
    if (!messenger)
        return;
    VayloMessengerSetHandler(messenger, VAYLO_CHANNEL_GL_TEXTURES, &onMessage, nullptr);
}
