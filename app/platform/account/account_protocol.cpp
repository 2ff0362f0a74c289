/*
 * Checks the replies of the account RPCs and builds the request keys and the deletion link the
 * device sends. Each parser requires the exact key set first, then each value's type, then its
 * format or range. It throws NativeAccountProtocolException or returns false on the first
 * mismatch. The regex helper anchors its pattern, so a value must match from its first character
 * to its last.
 */
#include "app/platform/account/account_protocol.h"

#include "app/platform/native_account_errors.h"
#include "app/platform/oidc/http_nakama_ticket_client.h"
#include "app/platform/strict_json.h"
#include "toolkit/base/secure_random.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace vaylo {

namespace {

// The pattern is compiled on each call. Because it is anchored, a 65-character hex string fails
// "[0-9a-f]{64}" instead of matching on its first 64 characters.
bool matches(const char* pattern, const std::string& text) {
    const QRegularExpression expression(
        QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
    return expression.match(QString::fromStdString(text)).hasMatch();
}

bool isText(const nlohmann::ordered_json& reply, const char* name) {
    return reply[name].is_string();
}

}  // namespace

PreparedGuestClaim parsePreparedGuestClaim(const nlohmann::ordered_json& reply,
                                           const QDateTime& nowUtc) {
    // The key check comes first, so each later const lookup reads a key that exists. The type
    // check comes before get<std::string>(), so a number in claim_token is refused here rather
    // than raising a JSON type error.
    if (!hasExactKeys(reply, {"claim_token", "expires_at"}) || !isText(reply, "claim_token") ||
        !matches("[A-Za-z0-9_-]{40,96}", reply["claim_token"].get<std::string>()) ||
        !isText(reply, "expires_at"))
        throw NativeAccountProtocolException("Nakama returned an invalid guest claim preparation.");
    const QDateTime expires = parseIsoDateTimeUtc(reply["expires_at"].get<std::string>());
    // The expiry must lie in the future and at most 660 seconds ahead. An expiry of now + 660 s
    // passes; one of now + 661 s, or exactly now, is refused.
    if (!expires.isValid() || expires <= nowUtc ||
        expires > nowUtc.addSecs(kMaxGuestClaimLifetimeSecs))
        throw NativeAccountProtocolException("Nakama returned an invalid guest claim expiry.");
    return PreparedGuestClaim{reply["claim_token"].get<std::string>()};
}

GuestClaimResult parseGuestClaimResult(const nlohmann::ordered_json& reply) {
    if (!hasExactKeys(reply, {"claimed", "duplicate", "merge_result_hash"}) ||
        reply["claimed"] != true || !reply["duplicate"].is_boolean() ||
        !isText(reply, "merge_result_hash") ||
        !matches("[0-9a-f]{64}", reply["merge_result_hash"].get<std::string>()))
        throw NativeAccountProtocolException("Nakama returned an invalid guest claim result.");
    return GuestClaimResult{reply["duplicate"].get<bool>(),
                            reply["merge_result_hash"].get<std::string>()};
}

bool confirmsRecoverableAccount(const nlohmann::ordered_json& reply) {
    if (!hasExactKeys(reply, {"contract_version", "app_id", "account_kind", "recoverable"}))
        return false;
    const auto& version = reply["contract_version"];
    // A version sent as 1.0 parses as a floating-point number and is refused, and so is the string
    // "1".
    return version.is_number_integer() && version.get<std::int64_t>() == 1 &&
           reply["app_id"] == "vaylo" && reply["account_kind"] == "oidc" &&
           reply["recoverable"] == true;
}

bool isAccountDeletionCompleted(const nlohmann::ordered_json& reply) {
    return hasExactKeys(reply, {"deleted"}) && reply["deleted"] == true;
}

std::string newAccountDeletionRequest(SecureRandom& random) {
    return encodeBase64Url(random.bytes(32));
}

bool isValidIdempotencyKey(const std::string& key) {
    return matches("[A-Za-z0-9_.:-]{16,128}", key);
}

QUrl accountDeletionPageFor(const QUrl& deletionPage, const std::optional<std::string>& request) {
    QUrl page = deletionPage;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("app"), QStringLiteral("vaylo"));
    if (request)
        query.addQueryItem(QStringLiteral("request"), QString::fromStdString(*request));
    page.setQuery(query);
    return page;
}

}  // namespace vaylo
