/*
 * Writes and reads the stored session envelope. encode checks both tokens, builds the four members
 * in a fixed order, serializes, checks the byte limit, then decodes its own output and compares
 * the user id, so nothing is written that decode would later refuse. decode checks the size, the
 * exact set of members, the version and the app id, then the token shape. It then rebuilds the
 * session from the token payloads and restores its identity variables. Any exception inside
 * decode, from these helpers too, becomes the single envelope error.
 */
#include "app/platform/nakama/nakama_session_envelope.h"

#include "app/config/account_errors.h"
#include "app/platform/strict_json.h"

#include "toolkit/core/utf8.h"

#include <QString>

namespace vaylo {

// Length is counted in code points after QString's UTF-8 decoding, not in bytes: 16 ASCII
// characters pass and 15 fail.
bool NakamaSessionEnvelope::validToken(const std::string& token) {
    const QString text = QString::fromUtf8(token.data(), static_cast<qsizetype>(token.size()));
    const auto codePoints = text.toUcs4();
    if (codePoints.size() < static_cast<qsizetype>(kMinTokenLength) ||
        codePoints.size() > static_cast<qsizetype>(kMaxTokenLength))
        return false;
    // Any Unicode white space counts, not only ASCII space, tab or newline.
    for (const char32_t c : codePoints) {
        if (QChar::isSpace(c))
            return false;
    }
    return true;
}

std::string NakamaSessionEnvelope::encode(const NakamaSession& session) {
    // A session without a refresh token cannot be stored at all.
    if (!validToken(session.token) || !session.refreshToken || !validToken(*session.refreshToken))
        throw AccountFormatError(kInvalidSessionEnvelope);
    nlohmann::ordered_json envelope = nlohmann::ordered_json::object();
    envelope["contract_version"] = 1;
    envelope["app_id"] = "vaylo";
    envelope["token"] = session.token;
    envelope["refresh_token"] = *session.refreshToken;
    std::string text;
    try {
        text = dumpJson(envelope);
    } catch (const nlohmann::ordered_json::exception&) {
        throw AccountFormatError(kInvalidSessionEnvelope);  // not valid UTF-8
    }
    // Checked after serialization so escapes count: two tokens each within the code-point limit
    // can still exceed the byte limit together.
    if (text.size() > kMaxBytes)
        throw AccountFormatError(kInvalidSessionEnvelope);
    // Whatever is written must read back: the decoder's every limit (user id length, token
    // payloads, identity claim) holds for the written text too, and it names the same session.
    const NakamaSessionPtr readBack = decode(text);
    // A session whose userId field disagrees with the uid claim of its own token is refused here.
    if (readBack->userId != session.userId)
        throw AccountFormatError(kInvalidSessionEnvelope);
    return text;
}

NakamaSessionPtr NakamaSessionEnvelope::decode(const std::string& text) {
    try {
        // Oversized text is refused before it is parsed.
        if (text.size() > kMaxBytes)
            throw AccountFormatError(kInvalidSessionEnvelope);
        const auto value = parseStrictJson(text);
        // A size of exactly 4 plus the four lookups means no other member is accepted.
        if (!value.is_object() || value.size() != 4 || !value.contains("contract_version") ||
            !value.contains("app_id") || !value.contains("token") ||
            !value.contains("refresh_token"))
            throw AccountFormatError(kInvalidSessionEnvelope);
        const auto& version = value["contract_version"];
        // Equal to 1 as a number: 1 and 1.0 both qualify, true does not.
        if (!version.is_number() || version.get<double>() != 1.0)
            throw AccountFormatError(kInvalidSessionEnvelope);
        if (!value["app_id"].is_string() || value["app_id"].get<std::string>() != "vaylo")
            throw AccountFormatError(kInvalidSessionEnvelope);
        if (!value["token"].is_string() || !value["refresh_token"].is_string())
            throw AccountFormatError(kInvalidSessionEnvelope);
        const auto token = value["token"].get<std::string>();
        const auto refresh = value["refresh_token"].get<std::string>();
        if (!validToken(token) || !validToken(refresh))
            throw AccountFormatError(kInvalidSessionEnvelope);
        const auto session = restoreNakamaSession(token, refresh);
        // The user id must be non-empty and at most 128 code points.
        if (!session || session->userId.empty() ||
            utf8CodePoints(session->userId) > kMaxUserIdLength)
            throw AccountFormatError(kInvalidSessionEnvelope);
        return restoreIdentityVars(session);
    } catch (...) {
        throw AccountFormatError(kInvalidSessionEnvelope);
    }
}

}  // namespace vaylo
