/*
 * Encodes and decodes the CBOR envelopes of plug-in method calls and replies on top of
 * nlohmann::json. Decoding goes through parseCbor, then checks the exact shape of the map and
 * throws MethodCodecError on any mismatch. Encoding builds the map and turns nlohmann's own
 * exceptions into that same error type. MethodReply is the decoded result and is built only
 * through its success and failure factories.
 */
#include "toolkit/core/method_codec.h"

#include "toolkit/core/bounded_json.h"

namespace vaylo {
namespace {

using nlohmann::json;

// Strict CBOR: no trailing bytes, no tags, no nesting past the cap (no method needs more than a
// few levels, and the reader would otherwise descend as deep as a hostile caller nests).
json parseCbor(std::span<const std::uint8_t> bytes, const char* what) {
    json value = parseBoundedCbor(bytes);
    // A discarded value marks input that the bounded parser rejected; this turns it into a
    // MethodCodecError that names what was being read.
    if (value.is_discarded()) {
        throw MethodCodecError(std::string(what) + " is not well-formed CBOR or nests too deeply");
    }
    return value;
}

MethodBytes toCbor(const json& value) {
    try {
        return json::to_cbor(value);
    } catch (const json::exception& e) {
        // nlohmann's exception is rethrown as MethodCodecError, so callers catch a single type.
        throw MethodCodecError(std::string("value cannot be encoded: ") + e.what());
    }
}

const json& requireText(const json& object, const char* key, const char* what) {
    const auto it = object.find(key);
    // A missing key and a non-text value give the same message.
    if (it == object.end() || !it->is_string()) {
        throw MethodCodecError(std::string(what) + " lacks the text field \"" + key + "\"");
    }
    return *it;
}

}  // namespace

MethodReply MethodReply::success(nlohmann::json value) {
    MethodReply reply;
    reply.m_ok = true;
    reply.m_value = std::move(value);
    return reply;
}

MethodReply MethodReply::failure(std::string code, std::string message) {
    MethodReply reply;
    reply.m_ok = false;
    reply.m_error = {std::move(code), std::move(message)};
    return reply;
}

MethodBytes encodeMethodCall(std::string_view method, const nlohmann::json& args) {
    if (!args.is_null() && !args.is_object()) {
        throw MethodCodecError("method arguments must be a map");
    }
    json call = json::object();
    call["method"] = std::string(method);
    // A null args becomes {}, so the decoder, which demands a map, accepts every encoded call.
    call["args"] = args.is_null() ? json::object() : args;
    return toCbor(call);
}

MethodCall decodeMethodCall(std::span<const std::uint8_t> bytes) {
    const json call = parseCbor(bytes, "method call");
    // Exactly two entries are allowed, and "method" and "args" are both required below, so any
    // extra key is rejected.
    if (!call.is_object() || call.size() != 2) {
        throw MethodCodecError("method call must be a map of \"method\" and \"args\"");
    }
    const json& method = requireText(call, "method", "method call");
    const auto args = call.find("args");
    if (args == call.end() || !args->is_object()) {
        throw MethodCodecError("method call lacks the map field \"args\"");
    }
    return {method.get<std::string>(), *args};
}

MethodBytes encodeSuccessReply(const nlohmann::json& value) {
    json reply = json::object();
    reply["ok"] = value;
    return toCbor(reply);
}

MethodBytes encodeErrorReply(std::string_view code, std::string_view message) {
    json reply = json::object();
    reply["error"] = {{"code", std::string(code)}, {"message", std::string(message)}};
    return toCbor(reply);
}

MethodReply decodeReply(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        // An empty byte span is the no-handler reply and maps to kChannelNotFoundCode without
        // parsing.
        return MethodReply::failure(std::string(kChannelNotFoundCode),
                                    "No handler is registered on the channel.");
    }
    const json reply = parseCbor(bytes, "reply");
    // Exactly one entry is allowed, so a map holding both "ok" and "error" is refused. An "ok"
    // value may be any JSON value, null included.
    if (!reply.is_object() || reply.size() != 1) {
        throw MethodCodecError("reply must be a map with exactly one of \"ok\" or \"error\"");
    }
    if (const auto ok = reply.find("ok"); ok != reply.end()) {
        return MethodReply::success(*ok);
    }
    const auto error = reply.find("error");
    // Like a call, the error map must hold exactly its two text fields and nothing else.
    if (error == reply.end() || !error->is_object() || error->size() != 2) {
        throw MethodCodecError("reply error must be a map of \"code\" and \"message\"");
    }
    return MethodReply::failure(requireText(*error, "code", "reply error").get<std::string>(),
                                requireText(*error, "message", "reply error").get<std::string>());
}

}  // namespace vaylo
