// JSON reading for stored records and server answers: duplicate member names are refused (the
// plain parser silently keeps the last one), the text must be valid UTF-8, and member order and
// number kinds (integer versus float) are kept as written.
#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace vaylo {

class StrictJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Deepest nesting of arrays and objects that a parsed value may have. Destroying or copying a
// value recurses once per level, so a hostile answer nested deeper could overflow the stack of
// whoever holds it.
inline constexpr int kMaxJsonDepth = 64;

// Throws StrictJsonError on malformed text, a duplicate member name or nesting deeper than
// kMaxJsonDepth.
nlohmann::ordered_json parseStrictJson(std::string_view text);

// Base64url without padding as written in compact tokens; padding is restored before decoding.
// Throws StrictJsonError on a character outside the alphabet or an impossible length.
QByteArray decodeBase64Url(std::string_view text);
std::string encodeBase64Url(const QByteArray& bytes);

// Compact JSON text with non-ASCII characters written as UTF-8.
std::string dumpJson(const nlohmann::ordered_json& value);

}  // namespace vaylo
