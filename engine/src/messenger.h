// The engine side of the named message channels.
#pragma once

#include "vaylo/messenger.h"

#include <string>
#include <unordered_map>

// One per engine. Handlers are installed by plug-ins; every message sent gets exactly one reply.
// Pending replies live in a process-wide table keyed by a never-reused id (the response handle),
// so a second answer, or an answer after the messenger is gone, is recognised and dropped instead
// of touching freed memory or resuming work of an application that was already released.
struct VayloMessenger {
    VayloMessenger() = default;
    VayloMessenger(const VayloMessenger&) = delete;
    VayloMessenger& operator=(const VayloMessenger&) = delete;
    ~VayloMessenger();

    void setHandler(const char* channel, VayloMessageHandler handler, void* userData);
    void send(const char* channel, const uint8_t* message, size_t size, VayloReplyCallback reply,
              void* userData);

    // Forgets every unanswered message: their reply callbacks belong to code that is going away.
    void dropPendingReplies();
    // Stops dispatching for good: unanswered messages are forgotten, every handler is removed and
    // none is installed again, so a later message is answered empty at once.
    void close();

    // Answers a message; false when the handle is unknown or already answered.
    static bool respond(VayloMessageResponseHandle* response, const uint8_t* data, size_t size);

private:
    struct Handler {
        VayloMessageHandler function = nullptr;
        void* userData = nullptr;
    };
    std::unordered_map<std::string, Handler> m_handlers;
    bool m_closed = false;
};
