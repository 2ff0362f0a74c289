/*
 * Encodes a JSON call, hands the bytes to the transport with a callback that fills a shared
 * PendingReply and sets its one-shot event, awaits that event, then decodes the reply or throws
 * ChannelError. instance() answers with the installed pointer or a static client without
 * transport; hostTransport wraps the engine's C send function around a heap callback that
 * deliverReply later takes back.
 */
#include "toolkit/base/channel_client.h"

#include "toolkit/base/one_shot_event.h"
#include "toolkit/core/value_errors.h"

#include <memory>

namespace vaylo {
namespace {

ChannelClient* g_installedClient = nullptr;

struct PendingReply {
    OneShotEvent arrived;
    MethodBytes bytes;
};

// The messenger's C reply callback: user_data is a heap ReplyCallback, consumed here.
void deliverReply(const uint8_t* reply, size_t replySize, void* userData) {
    // Owning the heap callback first frees it even if the handler throws; a null reply pointer
    // yields an empty span whatever size comes with it.
    std::unique_ptr<ChannelClient::ReplyCallback> callback(
        static_cast<ChannelClient::ReplyCallback*>(userData));
    (*callback)(std::span<const std::uint8_t>(reply, reply ? replySize : 0));
}

}  // namespace

ChannelClient::ChannelClient(Transport transport) : m_transport(std::move(transport)) {}

QCoro::Task<nlohmann::json> ChannelClient::invoke(std::string channel, std::string method,
                                                  nlohmann::json args) {
    MethodBytes message;
    try {
        message = encodeMethodCall(method, args);
    } catch (const MethodCodecError& e) {
        // A codec failure is rethrown as ArgumentError naming the args parameter and its JSON
        // type.
        throw ArgumentError("args", e.what(), args.type_name());
    }

    // Shared with the callback, so a reply that arrives after this coroutine is gone still writes
    // into live memory.
    auto pending = std::make_shared<PendingReply>();
    if (m_transport) {
        m_transport(channel, message, [pending](std::span<const std::uint8_t> reply) {
            if (pending->arrived.isSet())
                return;  // a second answer is ignored
            pending->bytes.assign(reply.begin(), reply.end());
            pending->arrived.set();
        });
    } else {
        // With no transport the reply is empty bytes, set at once so the await below completes.
        pending->arrived.set();
    }
    // Nothing below touches the client: it may be gone by the time the reply comes.
    co_await pending->arrived;

    MethodReply reply = MethodReply::success(nullptr);
    try {
        reply = decodeReply(pending->bytes);
    } catch (const MethodCodecError&) {
        throw ChannelError(std::string(kInvalidReplyCode),
                           "The reply on channel " + channel + " could not be decoded.");
    }
    if (!reply.isOk())
        throw ChannelError(reply.error().code, reply.error().message);
    co_return reply.value();
}

ChannelClient::Transport ChannelClient::hostTransport(const VayloAppHost& host) {
    VayloMessengerRef messenger = host.messenger;
    auto send = host.send_message;
    return [messenger, send](const std::string& channel, const MethodBytes& message,
                             ReplyCallback reply) {
        if (!send) {
            reply({});
            return;
        }
        auto* owned = new ReplyCallback(std::move(reply));
        send(messenger, channel.c_str(), message.data(), message.size(), &deliverReply, owned);
    };
}

ChannelClient& ChannelClient::instance() {
    if (g_installedClient)
        return *g_installedClient;
    static ChannelClient unconnected;
    return unconnected;
}

void ChannelClient::setInstance(ChannelClient* client) {
    g_installedClient = client;
}

}  // namespace vaylo
