// Turns a browser sign-in into a committed, recoverable game-server account and carries the
// guest's progress over to it: ensure a session; sign in in the browser; let the guest session
// prepare a claim; exchange the access token for a one-use ticket; authenticate a detached
// candidate session with it; verify it as a recoverable account; claim the guest's progress;
// verify again; commit it; tell the runtime. A candidate that is not committed is logged out.
//
// One sign-in runs at a time: concurrent callers join the running one; a restart, an account
// change or forgetting the account supersedes it (and ends its wait in the browser), and the
// attempt's guard token makes every superseded step stop at its next checkpoint. Account changes
// (sign-out, deletion) run one after another and never while a sign-in commits.
//
// Threading: UI thread only. Ownership: the session service and the clock outlive the service;
// the service outlives every sign-in and change it started (the runtime holds it, with its
// session service, through each of its waits on them).
#pragma once

#include "app/platform/account/account_protocol.h"
#include "app/platform/nakama/nakama_session_service.h"
#include "app/platform/oidc/http_nakama_ticket_client.h"
#include "app/platform/oidc/system_browser_oidc_authorization_client.h"
#include "toolkit/base/lifetime_guard.h"
#include "toolkit/base/one_shot_event.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vaylo {

class Clock;

class NativeAccountService {
public:
    using SignedInCallback =
        std::function<QCoro::Task<>(NakamaSessionPtr session, bool didClaimGuest)>;
    using KeyFactory = std::function<std::string()>;
    // Given the number of the failed try, completes after the pause before the next one.
    using RetryDelay = std::function<QCoro::Task<>(int failedTry)>;
    using Action = std::function<QCoro::Task<>()>;

    static constexpr int kClaimTries = 3;

    NativeAccountService(NakamaSessionService& sessions,
                         std::unique_ptr<OidcAuthorizationClient> authorization,
                         std::unique_ptr<NakamaTicketClient> tickets, SignedInCallback onSignedIn,
                         KeyFactory keyFactory, RetryDelay claimRetryDelay,
                         std::optional<std::string> recoverableSubjectId);
    ~NativeAccountService();

    QCoro::Task<NakamaSessionPtr> signIn(bool restart);
    QCoro::Task<> changeAccount(Action action);
    void forgetRecoverableAccount();
    bool isRecoverable() const;
    void dispose();

    // The pause after the n-th failed claim try: 150 ms, then 300 ms.
    static qint64 defaultClaimRetryDelayMs(int failedTry) { return 150LL << (failedTry - 1); }

private:
    struct Flight;

    using Attempt = RunGuard::Token;

    QCoro::Task<> drive(std::shared_ptr<Flight> flight);
    QCoro::Task<NakamaSessionPtr> runSignIn(std::shared_ptr<Flight> flight);
    QCoro::Task<NakamaSessionPtr> ensureSessionForSignIn();
    struct Exchanged {
        std::optional<PreparedGuestClaim> claim;
        std::string ticket;
    };
    QCoro::Task<Exchanged> authorizePrepareAndExchange(Attempt attempt);
    QCoro::Task<> verifyCandidate(NakamaSessionPtr candidate);
    QCoro::Task<> claimGuest(NakamaSessionPtr candidate, PreparedGuestClaim claim);
    static QCoro::Task<NakamaSessionPtr> join(std::shared_ptr<Flight> flight);
    static void requireCurrentAttempt(const Attempt& attempt);
    // Every running attempt is superseded from here on.
    void supersedeAttempts();
    // The committing sign-in, when it is still the current attempt.
    bool isCommittingCurrent() const;

    NakamaSessionService& m_sessions;
    std::unique_ptr<OidcAuthorizationClient> m_authorization;
    std::unique_ptr<NakamaTicketClient> m_tickets;
    SignedInCallback m_onSignedIn;
    KeyFactory m_keyFactory;
    RetryDelay m_claimRetryDelay;
    std::optional<std::string> m_recoverableSubjectId;
    std::shared_ptr<Flight> m_inFlight;
    RunGuard m_attempts;
    // The sign-in that passed its first verification and has not ended.
    std::shared_ptr<Flight> m_committing;
    std::shared_ptr<OneShotEvent> m_pendingChange;
};

}  // namespace vaylo
