/*
 * Reads Nakama session tokens by decoding the middle segment of each dot-separated token with
 * decodeBase64Url and parsing it as strict JSON. restoreNakamaSession takes the user id and expiry
 * from the access token, and only the expiry from the refresh token. identityVarsFromAccessToken
 * reads the optional identity claim under "vrs".
 */
#include "app/platform/nakama/nakama_session.h"

#include "app/config/account_errors.h"
#include "app/platform/strict_json.h"

#include <cmath>
#include <vector>

namespace vaylo {

namespace {

std::vector<std::string> splitDots(const std::string& token) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = token.find('.', start);
        // Empty segments are kept: "a..b" gives three parts with an empty middle, and a token with
        // no dot gives one part.
        if (dot == std::string::npos) {
            parts.push_back(token.substr(start));
            return parts;
        }
        parts.push_back(token.substr(start, dot - start));
        start = dot + 1;
    }
}

QDateTime expiryOf(const nlohmann::ordered_json& payload) {
    const auto it = payload.find("exp");
    if (it == payload.end() || !it->is_number())
        throw AccountFormatError("Invalid Nakama session");
    // Fractions are truncated toward zero: 1700000000.9 becomes 1700000000 seconds.
    const double seconds = it->get<double>();
    // Negative, infinite, NaN and overly large values are refused before conversion.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 253402300799.0)
        throw AccountFormatError("Invalid Nakama session");
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), Qt::UTC);
}

}  // namespace

std::optional<std::string> NakamaSession::identity() const {
    const auto it = vars.find("identity");
    if (it == vars.end())
        return std::nullopt;
    return it->second;
}

nlohmann::ordered_json decodeTokenPayload(const std::string& token) {
    const auto parts = splitDots(token);
    // A token must have exactly three segments, as in "h.p.s"; only the second is decoded.
    if (parts.size() != 3)
        throw AccountFormatError(kInvalidIdentityClaim);
    const QByteArray bytes = decodeBase64Url(parts[1]);
    // The JSON parser refuses ill-formed UTF-8 inside strings, and any byte outside them.
    auto payload = parseStrictJson(std::string_view(bytes.constData(), bytes.size()));
    if (!payload.is_object())
        throw AccountFormatError(kInvalidIdentityClaim);
    return payload;
}

std::map<std::string, std::string> identityVarsFromAccessToken(const std::string& token) {
    const auto payload = decodeTokenPayload(token);
    const auto vrs = payload.find("vrs");
    // A missing or null vrs or identity means no identity vars rather than an error. Any identity
    // value other than "guest" or "oidc" is refused.
    if (vrs == payload.end() || vrs->is_null())
        return {};
    if (!vrs->is_object())
        throw AccountFormatError(kInvalidIdentityClaim);
    const auto identity = vrs->find("identity");
    if (identity == vrs->end() || identity->is_null())
        return {};
    if (!identity->is_string())
        throw AccountFormatError(kInvalidIdentityClaim);
    const auto value = identity->get<std::string>();
    if (value != "guest" && value != "oidc")
        throw AccountFormatError(kInvalidIdentityClaim);
    return {{"identity", value}};
}

NakamaSessionPtr restoreIdentityVars(const NakamaSessionPtr& session) {
    // The session is copied, so callers holding the original shared pointer see no change.
    auto copy = std::make_shared<NakamaSession>(*session);
    copy->vars = identityVarsFromAccessToken(session->token);
    return copy;
}

NakamaSessionPtr restoreNakamaSession(const std::string& token, const std::string& refreshToken) {
    // Empty tokens give null instead of throwing; malformed non-empty tokens throw.
    if (token.empty() || refreshToken.empty())
        return nullptr;
    const auto access = decodeTokenPayload(token);
    const auto refresh = decodeTokenPayload(refreshToken);
    const auto uid = access.find("uid");
    if (uid == access.end() || !uid->is_string())
        throw AccountFormatError("Invalid Nakama session");
    auto session = std::make_shared<NakamaSession>();
    session->token = token;
    session->refreshToken = refreshToken;
    session->userId = uid->get<std::string>();
    session->tokenExpiry = expiryOf(access);
    session->refreshExpiry = expiryOf(refresh);
    return session;
}

}  // namespace vaylo
