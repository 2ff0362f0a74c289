/*
 * Checks that the bounded JSON and CBOR parsers accept nesting up to kMaxJsonNesting and return a
 * discarded value for anything deeper or malformed. The method codec is then checked on top of
 * them: over-deep payloads must surface as MethodCodecError, while a shallow call still decodes.
 */
#include "toolkit/core/bounded_json.h"
#include "toolkit/core/method_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vaylo {
namespace {

// CBOR of `depth` nested one-element arrays around null: 0x81 ... 0x81 0xf6.
std::vector<std::uint8_t> nestedCborArrays(int depth) {
    // The depth array headers come first, so depth 0 yields just the null.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(depth), 0x81);
    bytes.push_back(0xf6);
    return bytes;
}

// CBOR of `depth` nested one-entry maps {"a": ...} around null.
std::vector<std::uint8_t> nestedCborMaps(int depth) {
    std::vector<std::uint8_t> bytes;
    // Each level adds three bytes, so depth 2 gives seven bytes in all.
    for (int i = 0; i < depth; ++i) {
        bytes.push_back(0xa1);
        bytes.push_back(0x61);
        bytes.push_back('a');
    }
    bytes.push_back(0xf6);
    return bytes;
}

TEST(BoundedJson, CborNestingUpToTheCapIsReadAndPastItRefused) {
    struct Case {
        int depth;
        bool accepted;
    };
    // The cases bracket the cap: exactly kMaxJsonNesting is accepted, one more is refused, and a
    // far deeper input must be refused too.
    for (const Case c : {Case{0, true}, Case{1, true}, Case{kMaxJsonNesting, true},
                         Case{kMaxJsonNesting + 1, false}, Case{100000, false}}) {
        SCOPED_TRACE(c.depth);
        // Acceptance is the negation of is_discarded, and arrays and maps are both checked at each
        // depth.
        EXPECT_EQ(!parseBoundedCbor(nestedCborArrays(c.depth)).is_discarded(), c.accepted);
        EXPECT_EQ(!parseBoundedCbor(nestedCborMaps(c.depth)).is_discarded(), c.accepted);
    }
}

TEST(BoundedJson, CborStaysStrict) {
    EXPECT_TRUE(
        parseBoundedCbor(std::vector<std::uint8_t>{0xf6, 0xf6}).is_discarded());  // trailing
    EXPECT_TRUE(parseBoundedCbor(std::vector<std::uint8_t>{0x82, 0x01}).is_discarded());  // cut
    EXPECT_TRUE(parseBoundedCbor(std::vector<std::uint8_t>{0xc1, 0x01}).is_discarded());  // tag
    EXPECT_TRUE(parseBoundedCbor(std::vector<std::uint8_t>{}).is_discarded());
    // A round trip through nlohmann's own encoder shows that integers, floats and strings survive.
    const auto value = parseBoundedCbor(nlohmann::json::to_cbor({{"k", {1, 2.5, "x"}}}));
    EXPECT_EQ(value, (nlohmann::json{{"k", {1, 2.5, "x"}}}));
}

TEST(BoundedJson, TextNestingIsCappedAndKeyOrderKept) {
    const std::string deep(100000, '[');
    // The brackets are balanced, so only the depth cap can make this parse fail.
    EXPECT_TRUE(parseBoundedJson(deep + std::string(100000, ']')).is_discarded());
    const std::string atCap = std::string(kMaxJsonNesting, '[') + std::string(kMaxJsonNesting, ']');
    EXPECT_FALSE(parseBoundedJson(atCap).is_discarded());
    // A cut-off object and trailing text are refused just as in CBOR.
    EXPECT_TRUE(parseBoundedJson("{\"a\":").is_discarded());
    EXPECT_TRUE(parseBoundedJson("[1] x").is_discarded());
    // "z" must stay first even though "a" sorts before it.
    const auto ordered = parseBoundedOrderedJson(R"({"z":1,"a":2.0})");
    ASSERT_TRUE(ordered.is_object());
    EXPECT_EQ(ordered.begin().key(), "z");
    EXPECT_TRUE(ordered["a"].is_number_float());
}

TEST(BoundedJson, DeeplyNestedMethodCallIsRefusedAsMalformed) {
    // {"method": "m", "args": {"x": [[[...]]]}} nested 100,000 levels inside args.
    std::vector<std::uint8_t> call{0xa2, 0x66, 'm', 'e', 't', 'h', 'o',  'd',  0x61,
                                   'm',  0x64, 'a', 'r', 'g', 's', 0xa1, 0x61, 'x'};
    const auto nested = nestedCborArrays(100000);
    call.insert(call.end(), nested.begin(), nested.end());
    // Calls and replies both report the refusal by throwing.
    EXPECT_THROW(decodeMethodCall(call), MethodCodecError);
    EXPECT_THROW(decodeReply(nestedCborMaps(100000)), MethodCodecError);
    // A shallow call still decodes.
    const MethodCall ok = decodeMethodCall(encodeMethodCall("m", {{"x", {1}}}));
    EXPECT_EQ(ok.method, "m");
}

}  // namespace
}  // namespace vaylo
