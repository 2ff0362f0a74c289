/*
 * Named message channels between the application library and the native plug-ins.
 *
 * A plug-in registers one handler per channel name on its registrar's messenger. The app sends a
 * message on a channel and gets exactly one reply. Messages and replies are opaque bytes here;
 * the method-call codec on top of them (toolkit/channel) encodes a call as the CBOR map
 * {"method": text, "args": map} and a reply as {"ok": value} or
 * {"error": {"code": text, "message": text}}.
 *
 * Threading: handlers run on the UI thread. A handler may answer later (after asynchronous work),
 * but must answer every message exactly once; a message to a channel without a handler is
 * answered with an empty reply, which the codec reads as the error "channel-not-found".
 */
#ifndef VAYLO_MESSENGER_H
#define VAYLO_MESSENGER_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(VAYLO_ENGINE_BUILDING)
#define VAYLO_MESSENGER_EXPORT __declspec(dllexport)
#else
#define VAYLO_MESSENGER_EXPORT __declspec(dllimport)
#endif
#else
#define VAYLO_MESSENGER_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VayloMessenger* VayloMessengerRef;
typedef struct VayloMessageResponseHandle VayloMessageResponseHandle;

/* Called with a message on a channel; reply through VayloMessengerSendResponse with the handle. */
typedef void (*VayloMessageHandler)(VayloMessengerRef messenger, const char* channel,
                                    const uint8_t* message, size_t message_size,
                                    VayloMessageResponseHandle* response, void* user_data);

/* Called once with the reply to a message sent with VayloMessengerSend. An empty reply (size 0)
 * means nobody handles the channel. */
typedef void (*VayloReplyCallback)(const uint8_t* reply, size_t reply_size, void* user_data);

/* Installs (or, with a NULL handler, removes) the handler of a channel. */
VAYLO_MESSENGER_EXPORT void VayloMessengerSetHandler(VayloMessengerRef messenger,
                                                     const char* channel,
                                                     VayloMessageHandler handler, void* user_data);

/* Answers a message. The handle is consumed: a second answer, or an answer after the engine shut
 * down, is dropped with a warning and calls nothing. An answer given on another thread reaches
 * the reply callback on the UI thread. NULL data means an empty reply. */
VAYLO_MESSENGER_EXPORT void VayloMessengerSendResponse(VayloMessengerRef messenger,
                                                       VayloMessageResponseHandle* response,
                                                       const uint8_t* data, size_t data_size);

/* Sends a message on a channel; reply is called once on the UI thread, possibly before this
 * function returns. */
VAYLO_MESSENGER_EXPORT void VayloMessengerSend(VayloMessengerRef messenger, const char* channel,
                                               const uint8_t* message, size_t message_size,
                                               VayloReplyCallback reply, void* user_data);

#ifdef __cplusplus
}
#endif

#endif /* VAYLO_MESSENGER_H */
