// UTF-8 decoding shared by the layers that read text byte by byte (the activity catalogue's
// location keys, the account layer's length caps). Qt-free.
#pragma once

#include <cstddef>
#include <string_view>

namespace vaylo {

// Decodes one code point at `i` (which must be inside `text`) and moves `i` past it. A malformed
// or cut-off sequence decodes its first byte alone to U+FFFD.
char32_t nextUtf8CodePoint(std::string_view text, std::size_t& i);

// Number of code points, each malformed byte counting as one.
std::size_t utf8CodePoints(std::string_view text);

}  // namespace vaylo
