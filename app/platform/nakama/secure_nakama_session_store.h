// Keeps the device's game-server session envelope in secure storage under one key.
//
// Threading: UI thread only. Ownership: the storage must outlive the store.
#pragma once

#include "app/config/account_errors.h"
#include "app/platform/nakama/nakama_session.h"

#include <qcoro/qcorotask.h>

namespace vaylo {

class SecureStorage;

inline constexpr const char* kNakamaSessionStorageKey = "vaylo.nakama.session.v1";

class NakamaSessionStorageException : public AccountError {
public:
    NakamaSessionStorageException()
        : AccountError("Encrypted Nakama session storage is unavailable.") {}
};

class SecureNakamaSessionStore {
public:
    explicit SecureNakamaSessionStore(SecureStorage& storage) : m_storage(storage) {}

    // The stored session, or nullptr when none is stored. An envelope that does not decode is
    // deleted and reads as none. Storage failures throw NakamaSessionStorageException.
    QCoro::Task<NakamaSessionPtr> read();
    // Throws AccountFormatError("Invalid Nakama session envelope") without writing, or
    // NakamaSessionStorageException.
    QCoro::Task<> write(NakamaSessionPtr session);
    QCoro::Task<> clear();

private:
    SecureStorage& m_storage;
};

}  // namespace vaylo
