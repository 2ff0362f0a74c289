/*
 * Decodes UTF-8 by hand one code point at a time. utf8CodePoints counts code points by calling
 * nextUtf8CodePoint until the index reaches the end.
 */
#include "toolkit/core/utf8.h"

namespace vaylo {

char32_t nextUtf8CodePoint(std::string_view text, std::size_t& i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t cp = 0;
    if (byte < 0x80) {
        ++i;
        return byte;
    } else if ((byte & 0xE0) == 0xC0) {
        length = 2;
        cp = byte & 0x1F;
    } else if ((byte & 0xF0) == 0xE0) {
        length = 3;
        cp = byte & 0x0F;
    } else if ((byte & 0xF8) == 0xF0) {
        length = 4;
        cp = byte & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // On any failure the index moves by one byte only, so the following bytes are decoded afresh.
    // For example, "\xE2\x82" at the end of the text gives U+FFFD, then U+FFFD again for the lone
    // continuation byte, for a count of 2.
    if (i + length > text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    i += length;
    return cp;
}

std::size_t utf8CodePoints(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count)
        nextUtf8CodePoint(text, i);
    return count;
}

}  // namespace vaylo
