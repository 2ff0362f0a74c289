/*
 * Tests the method codec, which turns a method name with a map of arguments, and success or error
 * replies, into CBOR bytes and back. The round-trip tests check that JSON kinds survive exactly:
 * binary stays binary, large unsigned stays unsigned, floats stay floats. The malformed tables
 * list byte strings that decoding must refuse with MethodCodecError.
 */
#include "toolkit/core/method_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace vaylo {
namespace {

using nlohmann::json;

// Covers every JSON kind the codec must keep: binary including empty, non-ASCII text, the largest
// uint64, a negative 64-bit integer, an inexact float, bool, null, mixed arrays and nested
// objects.
json sampleArgs() {
    return {
        {"key", "vaylo.nakama.session.v1"},
        {"bytes", json::binary({0x00, 0xff, 0x10, 0x80})},
        {"empty", json::binary({})},
        {"text", "grüße 🎲"},
        {"big", std::numeric_limits<std::uint64_t>::max()},
        {"negative", -123456789012LL},
        {"ratio", 0.1},
        {"flag", true},
        {"none", nullptr},
        {"list", json::array({1, "two", json::binary({3})})},
        {"nested", {{"inner", json::object()}}},
    };
}

TEST(MethodCodecTest, CallRoundTripsWithBinaryAndExactNumbers) {
    const MethodBytes bytes = encodeMethodCall("write", sampleArgs());
    const MethodCall call = decodeMethodCall(bytes);
    EXPECT_EQ(call.method, "write");
    // Compared with a freshly built copy, so any change of value or type in transit fails.
    EXPECT_EQ(call.args, sampleArgs());
    EXPECT_TRUE(call.args["bytes"].is_binary());
    // The largest uint64 does not fit a signed 64-bit integer and must stay unsigned.
    EXPECT_TRUE(call.args["big"].is_number_unsigned());
    EXPECT_TRUE(call.args["ratio"].is_number_float());

    // Null arguments travel as an empty map; non-map arguments are refused.
    EXPECT_EQ(decodeMethodCall(encodeMethodCall("ping", nullptr)).args, json::object());
    // Arrays and strings are refused as arguments when encoding.
    EXPECT_THROW(encodeMethodCall("ping", json::array()), MethodCodecError);
    EXPECT_THROW(encodeMethodCall("ping", "text"), MethodCodecError);
}

TEST(MethodCodecTest, RepliesRoundTrip) {
    const MethodReply ok = decodeReply(encodeSuccessReply(json::binary({1, 2, 3})));
    ASSERT_TRUE(ok.isOk());
    EXPECT_EQ(ok.value(), json::binary({1, 2, 3}));

    const MethodReply nothing = decodeReply(encodeSuccessReply(nullptr));
    ASSERT_TRUE(nothing.isOk());
    EXPECT_TRUE(nothing.value().is_null());

    const MethodReply err = decodeReply(encodeErrorReply("keychain-unavailable", "No keychain."));
    ASSERT_FALSE(err.isOk());
    EXPECT_EQ(err.error().code, "keychain-unavailable");
    EXPECT_EQ(err.error().message, "No keychain.");

    // Unlike a call, an empty reply is not refused: it decodes as a channel-not-found error.
    const MethodReply missing = decodeReply({});
    ASSERT_FALSE(missing.isOk());
    EXPECT_EQ(missing.error().code, "channel-not-found");
}

TEST(MethodCodecTest, MalformedBytesAreRefused) {
    // Builds well-formed CBOR of the wrong shape, so those rows test the structure checks rather
    // than the parser.
    auto cbor = [](const json& j) { return json::to_cbor(j); };
    MethodBytes trailing = encodeMethodCall("m", json::object());
    // One extra byte after a complete call must be refused: the whole input has to be consumed.
    trailing.push_back(0x00);
    MethodBytes tagged = {0xc1, 0x00};  // tag 1 (epoch time) around 0
    const struct {
        const char* name;
        MethodBytes bytes;
    } calls[] = {
        {"not cbor", {0xff}},
        {"truncated", {0xa2, 0x66}},
        {"trailing byte", trailing},
        {"tagged", tagged},
        {"not a map", cbor(json::array({"m", json::object()}))},
        {"no args", cbor({{"method", "m"}})},
        {"args not a map", cbor({{"method", "m"}, {"args", json::array()}})},
        {"method not text", cbor({{"method", 5}, {"args", json::object()}})},
        {"extra key", cbor({{"method", "m"}, {"args", json::object()}, {"x", 1}})},
        {"empty", {}},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(decodeMethodCall(c.bytes), MethodCodecError);
    }

    // A reply must be a map with exactly one of ok or error, and an error must be a map with a
    // text code and a message.
    const struct {
        const char* name;
        MethodBytes bytes;
    } replies[] = {
        {"not cbor", {0xff}},
        {"not a map", cbor("ok")},
        {"empty map", cbor(json::object())},
        {"ok and error", cbor({{"ok", 1}, {"error", {{"code", "c"}, {"message", "m"}}}})},
        {"unknown key", cbor({{"value", 1}})},
        {"error not a map", cbor({{"error", "bad"}})},
        {"error without message", cbor({{"error", {{"code", "c"}}}})},
        {"error code not text", cbor({{"error", {{"code", 1}, {"message", "m"}}}})},
        {"tagged", {0xa1, 0x62, 'o', 'k', 0xc1, 0x00}},
    };
    for (const auto& r : replies) {
        SCOPED_TRACE(r.name);
        EXPECT_THROW(decodeReply(r.bytes), MethodCodecError);
    }
}

}  // namespace
}  // namespace vaylo
