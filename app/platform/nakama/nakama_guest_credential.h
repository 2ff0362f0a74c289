// The guest credential: the login secret by which the game server knows this installation's
// guest account. It is its own random version-4 UUID, kept in secure storage (never in the plain
// preferences file); rotating it makes the next guest authentication create a fresh guest
// account.
//
// Threading: UI thread only. Ownership: storage and random source outlive the credential.
#pragma once

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

namespace vaylo {

class SecureRandom;
class SecureStorage;

inline constexpr const char* kGuestCredentialKey = "nakama_guest_device_credential_v2";

class NakamaGuestCredential {
public:
    NakamaGuestCredential(SecureStorage& storage, SecureRandom& random);

    // The cached credential; else the stored one when it has the credential form; else a new
    // one made by rotate(). Storage failures throw NakamaSessionStorageException, so no guest
    // is authenticated without a stored secret.
    QCoro::Task<std::string> get();
    // Stores a new random credential; a failed write throws AccountStateError("The replacement
    // guest credential was not stored") and keeps the cached one.
    QCoro::Task<> rotate();

    // Exactly 36 characters, each a lower-case hexadecimal digit or a hyphen.
    static bool hasCredentialForm(const std::string& value);
    // A version-4 UUID from 16 secure random bytes, in lower case.
    static std::string newUuid4(SecureRandom& random);

private:
    SecureStorage& m_storage;
    SecureRandom& m_random;
    std::optional<std::string> m_cached;
};

}  // namespace vaylo
