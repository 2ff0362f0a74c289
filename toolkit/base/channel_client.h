// The typed client side of the native plug-in channels: invoke() sends a method call (encoded
// with the method codec) on a named channel and completes with the reply's value. It throws
// ChannelError with the reply's code and message on an error reply, "channel-not-found" on an
// empty reply (nobody handles the channel) and "invalid-reply" on a reply that cannot be decoded.
//
// The transport is a function object, so tests and in-process fakes can answer calls; the entry
// point builds the real one from the engine's VayloAppHost (hostTransport) and installs the
// process-wide client with setInstance. Until then instance() has no transport and every call
// fails with "channel-not-found".
//
// A transport must call the reply callback exactly once, on the UI thread (possibly before it
// returns); a reply that never comes leaves the call pending (bound it with withTimeout).
// Ownership: the caller owns clients; setInstance does not take ownership.
// Threading: UI thread only.
#pragma once

#include <vaylo/app_entry.h>
#include "toolkit/core/method_codec.h"

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vaylo {

inline constexpr std::string_view kInvalidReplyCode = "invalid-reply";

class ChannelError : public std::runtime_error {
public:
    ChannelError(std::string code, std::string message)
        : std::runtime_error(code + ": " + message),
          m_code(std::move(code)),
          m_message(std::move(message)) {}

    const std::string& code() const { return m_code; }
    const std::string& message() const { return m_message; }

private:
    std::string m_code;
    std::string m_message;
};

class ChannelClient {
public:
    using ReplyCallback = std::function<void(std::span<const std::uint8_t> reply)>;
    using Transport = std::function<void(const std::string& channel, const MethodBytes& message,
                                         ReplyCallback reply)>;

    // An empty transport answers every call with an empty reply.
    explicit ChannelClient(Transport transport = {});

    // Calls method on channel with args (a JSON object; null counts as an empty map, anything
    // else throws ArgumentError).
    QCoro::Task<nlohmann::json> invoke(std::string channel, std::string method,
                                       nlohmann::json args = nlohmann::json::object());

    // The engine's messenger as a transport (copies what it needs from host).
    static Transport hostTransport(const VayloAppHost& host);

    static ChannelClient& instance();
    // nullptr restores the client without transport.
    static void setInstance(ChannelClient* client);

private:
    Transport m_transport;
};

}  // namespace vaylo
