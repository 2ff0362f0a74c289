/*
 * Routes each message from send to the handler installed for its channel, and each answer back to
 * the sender's reply callback. send records the callback in a process-wide table under a fresh id
 * and gives the handler that id cast to a response handle. respond looks the id up, removes it and
 * calls the callback. Answers from other threads are copied and re-posted to the application's
 * thread. close and destruction remove only this messenger's entries, so later answers find
 * nothing and are dropped.
 */
#include "engine/src/messenger.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct PendingReply {
    VayloMessenger* messenger = nullptr;
    VayloReplyCallback callback = nullptr;
    void* userData = nullptr;
};

// UI thread only; answers from other threads are forwarded to it first.
std::unordered_map<uint64_t, PendingReply>& pendingReplies() {
    // Shared by every messenger; each entry names its messenger so one engine's shutdown removes
    // only its own replies.
    static std::unordered_map<uint64_t, PendingReply> table;
    return table;
}

// Starts at 1 so the first handle is not a null pointer.
uint64_t g_nextResponseId = 1;

VayloMessageResponseHandle* handleFromId(uint64_t id) {
    return reinterpret_cast<VayloMessageResponseHandle*>(static_cast<uintptr_t>(id));
}

uint64_t idFromHandle(VayloMessageResponseHandle* handle) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
}

bool onUiThread() {
    auto* app = QCoreApplication::instance();
    // With no application instance every thread counts as the UI thread, so respond answers
    // directly.
    return app == nullptr || QThread::currentThread() == app->thread();
}

}  // namespace

VayloMessenger::~VayloMessenger() {
    dropPendingReplies();
}

void VayloMessenger::setHandler(const char* channel, VayloMessageHandler handler, void* userData) {
    // Once closed, no handler can be installed again, so a late registration cannot revive a
    // shut-down messenger.
    if (channel == nullptr || m_closed) {
        return;
    }
    if (handler == nullptr) {
        m_handlers.erase(channel);
    } else {
        m_handlers[channel] = Handler{handler, userData};
    }
}

void VayloMessenger::send(const char* channel, const uint8_t* message, size_t size,
                          VayloReplyCallback reply, void* userData) {
    const auto found = channel != nullptr ? m_handlers.find(channel) : m_handlers.end();
    if (found == m_handlers.end()) {
        if (reply != nullptr) {
            reply(nullptr, 0, userData);
        }
        return;
    }
    if (message == nullptr) {
        size = 0;
    }
    const uint64_t id = g_nextResponseId++;
    pendingReplies().emplace(id, PendingReply{this, reply, userData});
    // Copied: the handler may replace itself while it runs.
    const Handler handler = found->second;
    handler.function(this, channel, message, size, handleFromId(id), handler.userData);
}

void VayloMessenger::dropPendingReplies() {
    auto& table = pendingReplies();
    std::erase_if(table, [this](const auto& entry) { return entry.second.messenger == this; });
}

void VayloMessenger::close() {
    m_closed = true;
    m_handlers.clear();
    dropPendingReplies();
}

bool VayloMessenger::respond(VayloMessageResponseHandle* response, const uint8_t* data,
                             size_t size) {
    // The data is copied because the caller's buffer may not outlive the queued call; the retry
    // runs on the application object's thread, where the table lookup happens.
    if (!onUiThread()) {
        std::vector<uint8_t> copy;
        if (data != nullptr) {
            copy.assign(data, data + size);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [response, copy = std::move(copy)] { respond(response, copy.data(), copy.size()); },
            Qt::QueuedConnection);
        // True here means only that the answer was queued; a failed lookup is reported when the
        // retry runs.
        return true;
    }
    auto& table = pendingReplies();
    const auto found = table.find(idFromHandle(response));
    if (found == table.end()) {
        std::fputs(
            "vaylo engine: a message was answered twice or after its engine shut down; "
            "the answer is dropped\n",
            stderr);
        return false;
    }
    const PendingReply pending = found->second;
    // Consumed before the callback runs, so a callback that sends again starts clean.
    table.erase(found);
    if (data == nullptr) {
        size = 0;
    }
    if (pending.callback != nullptr) {
        pending.callback(size > 0 ? data : nullptr, size, pending.userData);
    }
    return true;
}
