// The device's one session on the game server: restored from secure storage, refreshed shortly
// before it expires, or created as a guest; every new session is saved one after another on a
// save chain, and a run per revision of the session makes a late result fail as superseded
// instead of overwriting a newer one. Also the game-server operations of the sign-in, sign-out and
// deletion flows.
//
// Threading: UI thread only. Ownership: the storage, clock and random source outlive the
// service, and the service outlives every operation it has started: the runtime holds it through
// each of its waits on it, and lets it go when a later start replaces it. A storage read that a
// deadline gave up on runs on without the service.
#pragma once

#include "app/config/account_errors.h"
#include "app/platform/bounded_account_http_client.h"
#include "app/platform/nakama/nakama_client.h"
#include "app/platform/nakama/nakama_guest_credential.h"
#include "app/platform/nakama/nakama_session.h"
#include "app/platform/nakama/secure_nakama_session_store.h"
#include "toolkit/base/lifetime_guard.h"
#include "toolkit/base/serial_queue.h"
#include "toolkit/base/shared_pending_result.h"

#include <QString>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace vaylo {

class Clock;
class SecureRandom;
class SecureStorage;

class NakamaSessionSuperseded : public AccountError {
public:
    NakamaSessionSuperseded()
        : AccountError("The Nakama session changed while this was pending.") {}
};

class NakamaSessionRefreshRefused : public AccountStateError {
public:
    using AccountStateError::AccountStateError;
};

class NakamaSessionReauthenticationRequired : public AccountError {
public:
    NakamaSessionReauthenticationRequired() : AccountError("Account sign-in must be renewed.") {}
};

class NakamaAccountDeletionFailed : public AccountError {
public:
    NakamaAccountDeletionFailed(std::string message, std::optional<int> statusCode)
        : AccountError("Nakama did not delete the player account: " + message),
          m_message(std::move(message)),
          m_statusCode(statusCode) {}
    const std::string& message() const { return m_message; }
    std::optional<int> statusCode() const { return m_statusCode; }

private:
    std::string m_message;
    std::optional<int> m_statusCode;
};

// The HTTP body of an RPC: the payload's JSON text (an empty object when absent) encoded once
// more as a JSON string.
std::string nakamaRpcWirePayload(const std::optional<nlohmann::ordered_json>& payload);

// The subject that a session recovers: its user id unless the session is a guest's. A session
// without an identity variable is never taken for a guest.
std::optional<std::string> nakamaRecoverableSubject(const NakamaSessionPtr& session);

class NakamaSessionService {
public:
    static constexpr qint64 kRefreshMarginSecs = 120;
    static constexpr qint64 kCallDeadlineMs = 10000;
    static constexpr qint64 kLogoutDeadlineMs = 5000;
    static constexpr std::size_t kMaxRevokedLineages = 256;

    NakamaSessionService(NakamaEndpoint endpoint, SecureStorage& storage,
                         AccountHttpEnvironment environment, Clock& clock, SecureRandom& random);
    ~NakamaSessionService();

    QCoro::Task<NakamaSessionPtr> ensureSession();
    QCoro::Task<NakamaSessionPtr> refreshSession(NakamaSessionPtr session);
    QCoro::Task<NakamaSessionPtr> commitSession(NakamaSessionPtr session);
    QCoro::Task<NakamaSessionPtr> authenticateTicketDetached(std::string ticket);
    QCoro::Task<> endSession();
    QCoro::Task<> retireGuest();
    QCoro::Task<> logoutBestEffort(NakamaSessionPtr session);
    QCoro::Task<std::optional<QString>> readDisplayName(NakamaSessionPtr session);
    QCoro::Task<> deleteAccount(NakamaSessionPtr session);
    QCoro::Task<nlohmann::ordered_json> callJsonRpc(
        std::string id, NakamaSessionPtr session,
        std::optional<nlohmann::ordered_json> payload = std::nullopt);

    // Services alive in the process: a runtime that started again and again still holds one.
    static int liveCount();

    const NakamaSessionPtr& currentSession() const { return m_current; }
    // No save, clear or logout is queued or running.
    bool isIdle() const { return m_saveChain.isIdle(); }
    Clock& clock() const { return m_clock; }

    // Trimmed, without C0/C1 controls, DEL or bidirectional overrides, at most 32 code points;
    // none when nothing is left.
    static std::optional<QString> safeDisplayName(const QString& name);

private:
    struct RevocationIdentity {
        std::string userKey;
        std::string lineageKey;
    };
    static std::optional<RevocationIdentity> revocationIdentity(const NakamaSession& session);
    static std::string userKeyOf(const std::string& userId);
    bool isRevoked(const NakamaSession& session) const;

    QCoro::Task<NakamaSessionPtr> restoreRefreshOrAuthenticate();
    QCoro::Task<NakamaSessionPtr> authenticateGuest();
    QCoro::Task<NakamaSessionPtr> saveSession(NakamaSessionPtr session,
                                              std::optional<RunGuard::Token> expectedRevision);
    // The replacement check: nullptr while the revision `noted` is current; else the current
    // session, or NakamaSessionSuperseded when there is none.
    NakamaSessionPtr replacementOf(const RunGuard::Token& noted) const;
    QDateTime soon() const;

    NakamaEndpoint m_endpoint;
    AccountHttpEnvironment m_environment;
    Clock& m_clock;
    NakamaGuestCredential m_credential;
    SecureNakamaSessionStore m_store;
    NakamaClient m_client;
    NakamaSessionPtr m_current;
    SharedPendingResult<NakamaSessionPtr> m_pendingRestore;
    SerialQueue m_saveChain;
    // Each save, clear or end of the session begins a new revision; a result noted against an
    // older one is superseded.
    RunGuard m_revisions;
    std::set<std::string> m_revokedLineages;
    std::set<std::string> m_revokedUsers;
};

}  // namespace vaylo
