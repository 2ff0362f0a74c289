// A game-server session: the access and refresh tokens (compact JSON Web Tokens) and what the
// device reads from their payloads. Signatures are not checked on the device; the server does.
//
// Sessions are immutable and shared as NakamaSessionPtr; the identity of the pointer matters
// (a bound handle asks whether a session is still "the same object").
#pragma once

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vaylo {

struct NakamaSession {
    std::string token;
    std::optional<std::string> refreshToken;
    std::string userId;
    QDateTime tokenExpiry;
    QDateTime refreshExpiry;  // invalid without a refresh token
    std::map<std::string, std::string> vars;

    // The token expiry lies before `at`.
    bool hasExpired(const QDateTime& at) const { return tokenExpiry < at; }
    // No refresh token, or its expiry lies before `now`.
    bool hasRefreshExpired(const QDateTime& now) const {
        return !refreshToken || !refreshExpiry.isValid() || refreshExpiry < now;
    }
    // The identity variable ("guest" or "oidc"), if any.
    std::optional<std::string> identity() const;
};

using NakamaSessionPtr = std::shared_ptr<const NakamaSession>;

// Rebuilds a session from a token pair: empty tokens give nullptr; a token whose payload lacks a
// text `uid` or a numeric `exp` throws AccountFormatError. Variables are left empty (see
// restoreIdentityVars).
NakamaSessionPtr restoreNakamaSession(const std::string& token, const std::string& refreshToken);

// The decoded payload (middle part) of a compact token. A token that is not three parts, or a
// payload that is not a JSON object, throws AccountFormatError("Invalid Nakama session identity
// claim"); bad base64url, UTF-8 or JSON throws StrictJsonError.
nlohmann::ordered_json decodeTokenPayload(const std::string& token);

// A copy of the session whose variables are those of its access token's `vrs` claim.
// Throws AccountFormatError("Invalid Nakama session identity claim") or StrictJsonError.
NakamaSessionPtr restoreIdentityVars(const NakamaSessionPtr& session);
std::map<std::string, std::string> identityVarsFromAccessToken(const std::string& token);

inline constexpr const char* kInvalidIdentityClaim = "Invalid Nakama session identity claim";

}  // namespace vaylo
