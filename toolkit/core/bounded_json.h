// Reading JSON and CBOR that comes from outside (plug-in channels, server answers, stored files)
// with a cap on nesting. nlohmann's CBOR reader descends one stack frame per level and copying or
// comparing a parsed value recurses as deep as the value does, so a small message nested a few
// thousand levels deep could overflow the stack of whoever reads or copies it. None of our
// messages, answers or records needs more than a handful of levels.
//
// Threading: pure functions, safe from any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string_view>

namespace vaylo {

// Deeper nesting than this is refused. A scalar at the top is depth 0, [] is depth 1.
inline constexpr int kMaxJsonNesting = 64;

// Strict CBOR (no trailing bytes, no tags) of at most maxDepth levels; a discarded value when the
// bytes are not well-formed or nest deeper.
nlohmann::json parseBoundedCbor(std::span<const std::uint8_t> bytes,
                                int maxDepth = kMaxJsonNesting);

// JSON text of at most maxDepth levels; a discarded value when the text is not well-formed JSON
// or nests deeper.
nlohmann::json parseBoundedJson(std::string_view text, int maxDepth = kMaxJsonNesting);
nlohmann::ordered_json parseBoundedOrderedJson(std::string_view text,
                                               int maxDepth = kMaxJsonNesting);

}  // namespace vaylo
