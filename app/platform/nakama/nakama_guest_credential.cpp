/*
 * Keeps the guest login secret. get() returns the cached value, else a well-formed stored one,
 * else a new UUID made and stored by rotate(). rotate() updates the cache only after the write
 * succeeds, so the cache never holds a value that storage lacks.
 */
#include "app/platform/nakama/nakama_guest_credential.h"

#include "app/config/account_errors.h"
#include "app/platform/nakama/secure_nakama_session_store.h"
#include "app/platform/secure_storage.h"
#include "toolkit/base/secure_random.h"

namespace vaylo {

NakamaGuestCredential::NakamaGuestCredential(SecureStorage& storage, SecureRandom& random)
    : m_storage(storage), m_random(random) {}

bool NakamaGuestCredential::hasCredentialForm(const std::string& value) {
    if (value.size() != 36)
        return false;
    for (const char c : value) {
        // Only length and alphabet are checked. Any newUuid4 value passes, since 32 hex digits
        // plus four hyphens make 36 characters.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-'))
            return false;
    }
    return true;
}

std::string NakamaGuestCredential::newUuid4(SecureRandom& random) {
    QByteArray bytes = random.bytes(16);
    // Byte 6 gets version nibble 4 and byte 8 gets the variant bits 10, as the UUID standard
    // requires.
    bytes[6] = static_cast<char>((static_cast<quint8>(bytes[6]) & 0x0F) | 0x40);
    bytes[8] = static_cast<char>((static_cast<quint8>(bytes[8]) & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        const auto b = static_cast<quint8>(bytes[i]);
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0x0F]);
    }
    return out;
}

QCoro::Task<std::string> NakamaGuestCredential::get() {
    if (m_cached)
        co_return std::string(*m_cached);  // a copy: co_return moves from lvalues
    std::optional<std::string> stored;
    try {
        stored = co_await m_storage.read(kGuestCredentialKey);
    } catch (const std::exception&) {
        throw NakamaSessionStorageException();
    }
    // A missing or malformed stored value is replaced through rotate() instead of failing. A
    // failed replacement write propagates as AccountStateError.
    if (stored && hasCredentialForm(*stored)) {
        m_cached = *stored;
        co_return std::string(*m_cached);  // a copy: co_return moves from lvalues
    }
    co_await rotate();
    co_return std::string(*m_cached);  // a copy: co_return moves from lvalues
}

QCoro::Task<> NakamaGuestCredential::rotate() {
    std::string next = newUuid4(m_random);
    try {
        co_await m_storage.write(kGuestCredentialKey, next);
    } catch (const std::exception&) {
        throw AccountStateError("The replacement guest credential was not stored");
    }
    m_cached = std::move(next);
}

}  // namespace vaylo
