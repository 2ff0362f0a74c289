/*
 * Keeps one encoded session under a single secure-storage key and turns every std::exception from
 * storage into NakamaSessionStorageException, so callers handle one failure type. read decodes the
 * stored text; an envelope that does not decode is deleted and then reported as no session.
 */
#include "app/platform/nakama/secure_nakama_session_store.h"

#include "app/platform/nakama/nakama_session_envelope.h"
#include "app/platform/secure_storage.h"

namespace vaylo {

QCoro::Task<NakamaSessionPtr> SecureNakamaSessionStore::read() {
    std::optional<std::string> text;
    try {
        // Whatever the storage throws is replaced by the store's own exception, and the original
        // exception is not kept.
        text = co_await m_storage.read(kNakamaSessionStorageKey);
    } catch (const std::exception&) {
        throw NakamaSessionStorageException();
    }
    // Nothing stored is an ordinary outcome: it returns a null pointer without touching storage
    // again.
    if (!text)
        co_return NakamaSessionPtr{};
    NakamaSessionPtr session;
    try {
        session = NakamaSessionEnvelope::decode(*text);
    } catch (const AccountFormatError&) {
        session = nullptr;  // a damaged envelope reads as no session and is removed below
    }
    if (session)
        co_return session;
    // Removal runs only on the decode-failure path; if it throws, read fails instead of reporting
    // no session, so the caller learns that the damaged envelope is still stored.
    try {
        co_await m_storage.remove(kNakamaSessionStorageKey);
    } catch (const std::exception&) {
        throw NakamaSessionStorageException();
    }
    co_return NakamaSessionPtr{};
}

QCoro::Task<> SecureNakamaSessionStore::write(NakamaSessionPtr session) {
    // Encoding happens before any storage call.
    const std::string text = NakamaSessionEnvelope::encode(*session);
    try {
        co_await m_storage.write(kNakamaSessionStorageKey, text);
    } catch (const std::exception&) {
        throw NakamaSessionStorageException();
    }
}

QCoro::Task<> SecureNakamaSessionStore::clear() {
    try {
        co_await m_storage.remove(kNakamaSessionStorageKey);
    } catch (const std::exception&) {
        throw NakamaSessionStorageException();
    }
}

}  // namespace vaylo
