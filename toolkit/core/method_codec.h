// The method-call codec of the native plug-in channels. A call is the CBOR map
// {"method": text, "args": map}; a reply is {"ok": value} or
// {"error": {"code": text, "message": text}}. An empty reply means that nobody handles the
// channel and decodes as the error "channel-not-found". CBOR byte strings travel as
// nlohmann::json binary values and come back as such.
//
// Qt-free so that plug-in libraries can link it to decode calls and encode replies.
// Threading: pure functions, safe from any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vaylo {

using MethodBytes = std::vector<std::uint8_t>;

// The error code of an empty reply.
inline constexpr std::string_view kChannelNotFoundCode = "channel-not-found";

// Thrown when bytes are not a well-formed call or reply, or a value cannot be encoded.
class MethodCodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MethodCall {
    std::string method;
    nlohmann::json args = nlohmann::json::object();
};

struct MethodError {
    std::string code;
    std::string message;
};

// A decoded reply: either a value or an error.
class MethodReply {
public:
    static MethodReply success(nlohmann::json value);
    static MethodReply failure(std::string code, std::string message);

    bool isOk() const { return m_ok; }
    // The value of a successful reply (null for an error reply).
    const nlohmann::json& value() const { return m_value; }
    // The error of a failed reply (empty for a successful one).
    const MethodError& error() const { return m_error; }

private:
    bool m_ok = true;
    nlohmann::json m_value;
    MethodError m_error;
};

// args must be an object (a null args is sent as an empty map).
MethodBytes encodeMethodCall(std::string_view method, const nlohmann::json& args);
MethodCall decodeMethodCall(std::span<const std::uint8_t> bytes);

MethodBytes encodeSuccessReply(const nlohmann::json& value);
MethodBytes encodeErrorReply(std::string_view code, std::string_view message);
MethodReply decodeReply(std::span<const std::uint8_t> bytes);

}  // namespace vaylo
