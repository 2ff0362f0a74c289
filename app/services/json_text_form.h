// Text forms of stored JSON values, shared by the stores that read records leniently and hash
// them into stable ids.
//
// Threading: pure functions, safe from any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace vaylo {

// The plain text form of a JSON value: strings unchanged, numbers and booleans as written (1.0
// stays "1.0"), null as "null", lists as "[a, b]" and maps as "{k: v}".
void appendJsonTextForm(std::string& out, const nlohmann::ordered_json& value);
std::string jsonTextForm(const nlohmann::ordered_json& value);

// The member's text form, or "" when it is missing or null (or `entry` is no object).
std::string jsonMemberText(const nlohmann::ordered_json& entry, const char* key);

// A JSON string of `utf8`: '"' and '\' escaped, control characters as short or \u00xx escapes,
// unpaired surrogates as \uxxxx and every other character as itself.
void appendJsonQuoted(std::string& out, const std::string& utf8);

// A JSON number as a whole number within [low, high]: fractions cut toward zero, values beyond
// the range clamped before any conversion. nullopt for anything that is not a number.
std::optional<long long> clampedJsonInteger(const nlohmann::ordered_json& value, long long low,
                                            long long high);

// The objects of a stored JSON list, in order, leniently: elements that are not objects are
// skipped; in a list that is cut short or damaged, every element that still parses on its own is
// kept. `damaged` tells whether anything had to be skipped over that was not a whole value.
// Text that is not a list at all gives no objects.
std::vector<nlohmann::ordered_json> decodeStoredObjectList(const std::string& text,
                                                           bool* damaged = nullptr);

}  // namespace vaylo
