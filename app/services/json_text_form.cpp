/*
 * Helpers for JSON kept in preferences: an unquoted text form of any value, a quoted string
 * writer, a clamped integer reader and a lenient reader for a stored list of objects. jsonTextForm
 * and jsonMemberText build the text form through appendJsonTextForm. decodeStoredObjectList parses
 * the whole text first, and only when that fails on a text opening with '[' does it hand over to
 * salvageElements, which recovers what objects it can and reports whether anything was lost.
 */
#include "app/services/json_text_form.h"

#include <QString>

#include <cmath>
#include <cstdio>

namespace vaylo {

using Json = nlohmann::ordered_json;

// Strings go in without quotes or escapes and object keys are bare, so ["a", "b"] and ["a, b"]
// both give "[a, b]". Members follow the order ordered_json keeps.
void appendJsonTextForm(std::string& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::string:
            out += value.get_ref<const std::string&>();
            break;
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const Json& element : value) {
                if (!first)
                    out += ", ";
                first = false;
                appendJsonTextForm(out, element);
            }
            out += ']';
            break;
        }
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, element] : value.items()) {
                if (!first)
                    out += ", ";
                first = false;
                out += key;
                out += ": ";
                appendJsonTextForm(out, element);
            }
            out += '}';
            break;
        }
        default:
            // Numbers, booleans, null as JSON writes them (floats in shortest form, 1.0 as "1.0").
            out += value.dump();
            break;
    }
}

std::string jsonTextForm(const Json& value) {
    std::string out;
    appendJsonTextForm(out, value);
    return out;
}

// Gives the same empty text for a non-object, a missing key, a null member and an empty-string
// member.
std::string jsonMemberText(const Json& entry, const char* key) {
    if (!entry.is_object())
        return {};
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return {};
    return jsonTextForm(*it);
}

void appendJsonQuoted(std::string& out, const std::string& utf8) {
    const QString text = QString::fromStdString(utf8);
    out += '"';
    char escape[8];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out += QStringView(text).mid(i, 2).toUtf8().toStdString();
            ++i;
            continue;
        }
        if (QChar::isSurrogate(unit)) {
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit));
            out += escape;
            continue;
        }
        switch (unit) {
            case u'"':
                out += "\\\"";
                break;
            case u'\\':
                out += "\\\\";
                break;
            case u'\b':
                out += "\\b";
                break;
            case u'\t':
                out += "\\t";
                break;
            case u'\n':
                out += "\\n";
                break;
            case u'\f':
                out += "\\f";
                break;
            case u'\r':
                out += "\\r";
                break;
            default:
                if (unit < 0x20) {
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit));
                    out += escape;
                } else {
                    out += QString(QChar(unit)).toUtf8().toStdString();
                }
        }
    }
    out += '"';
}

std::optional<long long> clampedJsonInteger(const Json& value, long long low, long long high) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        return v > static_cast<std::uint64_t>(high) ? high
                                                    : std::max(low, static_cast<long long>(v));
    }
    if (value.is_number_integer())
        return std::clamp<long long>(value.get<std::int64_t>(), low, high);
    if (value.is_number_float()) {
        const double v = std::trunc(value.get<double>());
        if (std::isnan(v))
            return std::nullopt;
        // Bounds are checked in double before the cast, so infinities and values past the long
        // long range never reach static_cast.
        if (v <= static_cast<double>(low))
            return low;
        if (v >= static_cast<double>(high))
            return high;
        return static_cast<long long>(v);
    }
    return std::nullopt;
}

namespace {

// The elements of a damaged top-level list: each slice between commas at the list's own depth is
// parsed on its own.
std::vector<Json> salvageElements(const std::string& text, std::size_t open, bool& damaged) {
    std::vector<Json> objects;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    std::size_t start = open + 1;
    // Each slice is parsed with exceptions off. A slice that fails marks damage, a valid
    // non-object such as a number is dropped without marking it, and a blank slice, from "[]" or a
    // trailing comma, is skipped.
    auto take = [&](std::size_t end) {
        const std::string_view slice(text.data() + start, end - start);
        if (slice.find_first_not_of(" \t\r\n") == std::string_view::npos)
            return;
        Json element = Json::parse(slice.begin(), slice.end(), nullptr, false);
        if (element.is_discarded())
            damaged = true;
        else if (element.is_object())
            objects.push_back(std::move(element));
    };
    // Brackets and commas inside strings, escaped quotes included, are ignored. '{' and '[' share
    // one depth, so an unclosed object swallows every later comma and its slice then fails as a
    // whole.
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '{':
            case '[':
                ++depth;
                break;
            case '}':
            case ']':
                if (depth == 0) {  // the list's own end
                    take(i);
                    // Text after the list's closing bracket is never read and does not count as
                    // damage.
                    return objects;
                }
                --depth;
                break;
            case ',':
                if (depth == 0) {
                    // Cutting at top-level commas turns [{"a":1}, oops, {"c":3}] into three
                    // slices: the two objects are kept and the middle slice marks damage.
                    take(i);
                    start = i + 1;
                }
                break;
            default:
                break;
        }
    }
    take(text.size());  // cut short: the last slice parses only when it happens to be whole
    damaged = true;
    return objects;
}

}  // namespace

std::vector<Json> decodeStoredObjectList(const std::string& text, bool* damaged) {
    bool wasDamaged = false;
    std::vector<Json> objects;
    // Parsing without exceptions yields a discarded value on error. Valid JSON that is not a list
    // gives no objects and no damage, and non-object elements of a valid list are skipped.
    Json decoded = Json::parse(text, nullptr, false);
    if (!decoded.is_discarded()) {
        if (decoded.is_array()) {
            for (Json& element : decoded) {
                if (element.is_object())
                    objects.push_back(std::move(element));
            }
        }
    } else {
        // Only a text whose first non-blank character is '[' is salvaged; a blank text or any
        // other start counts as damaged with nothing recovered.
        const std::size_t open = text.find_first_not_of(" \t\r\n");
        if (open != std::string::npos && text[open] == '[')
            objects = salvageElements(text, open, wasDamaged);
        else
            wasDamaged = true;
    }
    if (damaged)
        *damaged = wasDamaged;
    return objects;
}

}  // namespace vaylo
