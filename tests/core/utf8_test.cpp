/*
 * Checks the UTF-8 decoder case by case. decodeAll turns a string into code points through
 * nextUtf8CodePoint. Each case must match both its expected list and the count that utf8CodePoints
 * gives, so counting and decoding agree. A malformed byte becomes one U+FFFD, and decoding goes on
 * at the next byte.
 */
#include "toolkit/core/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vaylo {
namespace {

std::vector<char32_t> decodeAll(std::string_view text) {
    std::vector<char32_t> out;
    // There is no increment here: nextUtf8CodePoint must move i past what it read, at least one
    // byte, or this loop never ends.
    for (std::size_t i = 0; i < text.size();)
        out.push_back(nextUtf8CodePoint(text, i));
    return out;
}

TEST(Utf8, DecodesEachLengthAndReplacesEachMalformedByteAlone) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<char32_t> codePoints;
    };
    const Case cases[] = {
        {"ascii", "aZ9", {U'a', U'Z', U'9'}},
        {"two to four bytes", "\xC3\xA9\xE2\x84\xAA\xF0\x9F\x8E\xB2", {0xE9, 0x212A, 0x1F3B2}},
        {"lone continuation byte", "a\x80z", {U'a', 0xFFFD, U'z'}},
        {"invalid lead byte", "\xFF", {0xFFFD}},
        // A lead byte whose sequence is cut short: it alone is replaced, the rest decodes.
        {"broken sequence", "\xE2\x84z", {0xFFFD, 0xFFFD, U'z'}},
        {"cut off at the end", "a\xF0\x9F", {U'a', 0xFFFD, 0xFFFD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeAll(c.text), c.codePoints);
        EXPECT_EQ(utf8CodePoints(c.text), c.codePoints.size());
    }
    EXPECT_EQ(utf8CodePoints(""), 0u);
}

}  // namespace
}  // namespace vaylo
