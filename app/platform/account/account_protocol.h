// The account protocol between the device and the game server's account RPCs: the replies the
// device accepts (each only in its exact shape), the random request keys and the link to the
// identity service's account-deletion page.
#pragma once

#include <QDateTime>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace vaylo {

class SecureRandom;

inline constexpr const char* kPrepareGuestClaimRpc = "app_platform_prepare_guest_claim";
inline constexpr const char* kAccountRpc = "app_platform_account";
inline constexpr const char* kClaimGuestRpc = "app_platform_claim_guest";
inline constexpr const char* kCompleteAccountDeletionRpc = "app_platform_complete_account_deletion";

struct PreparedGuestClaim {
    std::string claimToken;
};

struct GuestClaimResult {
    bool duplicate = false;
    std::string mergeResultHash;
};

inline constexpr qint64 kMaxGuestClaimLifetimeSecs = 660;

// Throw NativeAccountProtocolException with the step's text.
PreparedGuestClaim parsePreparedGuestClaim(const nlohmann::ordered_json& reply,
                                           const QDateTime& nowUtc);
GuestClaimResult parseGuestClaimResult(const nlohmann::ordered_json& reply);
// {"contract_version": 1 (an integer), "app_id": "vaylo", "account_kind": "oidc",
// "recoverable": true} and nothing else.
bool confirmsRecoverableAccount(const nlohmann::ordered_json& reply);
// Exactly {"deleted": true}.
bool isAccountDeletionCompleted(const nlohmann::ordered_json& reply);

// 32 secure random bytes in base64url without padding (43 characters); also the guest-claim
// idempotency key.
std::string newAccountDeletionRequest(SecureRandom& random);
bool isValidIdempotencyKey(const std::string& key);

// The deletion page with its query replaced by app=vaylo and, when given, request=<key>.
QUrl accountDeletionPageFor(const QUrl& deletionPage, const std::optional<std::string>& request);

}  // namespace vaylo
