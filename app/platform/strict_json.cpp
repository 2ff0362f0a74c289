/*
 * Parses JSON through an nlohmann callback that tracks the member names seen in each open object,
 * stops on too much depth or a duplicate name, and maps every library parse error to
 * StrictJsonError. The base64url helpers check the alphabet and length before Qt decodes. Dumping
 * uses the strict error handler, so invalid UTF-8 in a string throws rather than being replaced.
 */
#include "app/platform/strict_json.h"

#include <set>
#include <vector>

namespace vaylo {

nlohmann::ordered_json parseStrictJson(std::string_view text) {
    using Json = nlohmann::ordered_json;
    // One set of seen names per open object; arrays need none since only objects have keys.
    std::vector<std::set<std::string>> open;
    const Json::parser_callback_t check = [&open](int depth, Json::parse_event_t event,
                                                  Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
                // Depth is the callback's nesting level when the container opens, so the limit is
                // checked before any child is read.
                if (depth >= kMaxJsonDepth)
                    throw StrictJsonError("JSON text is nested too deeply");
                open.emplace_back();
                break;
            case Json::parse_event_t::array_start:
                if (depth >= kMaxJsonDepth)
                    throw StrictJsonError("JSON text is nested too deeply");
                break;
            case Json::parse_event_t::key:
                // A second use of a name in the same object fails, while the same name in a
                // sibling or nested object is accepted, since each object has its own set.
                if (open.empty() || !open.back().insert(parsed.get<std::string>()).second)
                    throw StrictJsonError("duplicate JSON member name");
                break;
            case Json::parse_event_t::object_end:
                if (!open.empty())
                    open.pop_back();
                break;
            default:
                break;
        }
        // Returning true keeps every parsed value; the callback only rejects and never filters.
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), check);
    } catch (const Json::exception&) {
        throw StrictJsonError("malformed JSON text");
    }
}

QByteArray decodeBase64Url(std::string_view text) {
    QByteArray padded(text.data(), static_cast<qsizetype>(text.size()));
    for (const char c : padded) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok)
            throw StrictJsonError("invalid base64url text");
    }
    // A remainder of 1 cannot come from whole bytes (5 characters, for example); a remainder of 2
    // or 3 gets two or one '=' appended.
    if (padded.size() % 4 == 1)
        throw StrictJsonError("invalid base64url length");
    while (padded.size() % 4 != 0)
        padded.append('=');
    auto result = QByteArray::fromBase64Encoding(
        padded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        throw StrictJsonError("invalid base64url text");
    return *result;
}

std::string encodeBase64Url(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

std::string dumpJson(const nlohmann::ordered_json& value) {
    // An indent of -1 gives compact text, and ensure_ascii false writes non-ASCII characters as
    // UTF-8 instead of escapes.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
}

}  // namespace vaylo
