/*
 * Runs each sign-in as a shared Flight and queues account changes behind one-shot events. drive
 * runs the flight's sign-in, stores the session or error in the flight, and then sets the done
 * event that every joining caller waits on. Each flight carries a run-guard token that is checked
 * between its steps, so once supersedeAttempts ends the run, an old sign-in stops at its next
 * checkpoint. m_committing marks the sign-in that passed its first verification; account changes
 * wait for that sign-in rather than supersede it.
 */
#include "app/platform/account/native_account_service.h"

#include "app/platform/native_account_errors.h"
#include "toolkit/base/clock.h"

namespace vaylo {

struct NativeAccountService::Flight {
    // This is the token of the run that was current when the flight began; it turns invalid once
    // that run ends.
    Attempt attempt;
    OneShotEvent done;
    NakamaSessionPtr value;
    std::exception_ptr error;
};

NativeAccountService::NativeAccountService(NakamaSessionService& sessions,
                                           std::unique_ptr<OidcAuthorizationClient> authorization,
                                           std::unique_ptr<NakamaTicketClient> tickets,
                                           SignedInCallback onSignedIn, KeyFactory keyFactory,
                                           RetryDelay claimRetryDelay,
                                           std::optional<std::string> recoverableSubjectId)
    : m_sessions(sessions),
      m_authorization(std::move(authorization)),
      m_tickets(std::move(tickets)),
      m_onSignedIn(std::move(onSignedIn)),
      m_keyFactory(std::move(keyFactory)),
      m_claimRetryDelay(std::move(claimRetryDelay)),
      m_recoverableSubjectId(std::move(recoverableSubjectId)) {}

NativeAccountService::~NativeAccountService() {
    dispose();
}

void NativeAccountService::dispose() {
    if (m_authorization)
        m_authorization->cancel();
    if (m_tickets)
        m_tickets->close();
}

bool NativeAccountService::isRecoverable() const {
    const NakamaSessionPtr& current = m_sessions.currentSession();
    // This is true only when a subject is known and the current session belongs to it; with no
    // current session it is false.
    return m_recoverableSubjectId && current && current->userId == *m_recoverableSubjectId;
}

void NativeAccountService::supersedeAttempts() {
    // Ending the run invalidates every token taken before this point. A committing sign-in is
    // already past the browser, so the authorization client is left alone while one exists.
    m_attempts.endRun();
    // A superseded attempt that still waits for the browser gives up its listener now, not
    // when the browser comes back.
    if (!m_committing)
        m_authorization->cancel();
}

bool NativeAccountService::isCommittingCurrent() const {
    return m_committing && m_committing->attempt.isValid();
}

void NativeAccountService::requireCurrentAttempt(const Attempt& attempt) {
    if (!attempt)
        throw NativeAccountSignInSupersededException();
}

void NativeAccountService::forgetRecoverableAccount() {
    m_recoverableSubjectId.reset();
    supersedeAttempts();
}

QCoro::Task<NakamaSessionPtr> NativeAccountService::join(std::shared_ptr<Flight> flight) {
    co_await flight->done;
    if (flight->error)
        std::rethrow_exception(flight->error);
    co_return NakamaSessionPtr(flight->value);
}

QCoro::Task<NakamaSessionPtr> NativeAccountService::signIn(bool restart) {
    // While an account change is pending or running, no sign-in starts or joins.
    if (m_pendingChange)
        throw NativeAccountSignInSupersededException();
    // A plain call joins the running flight. A restart joins only when that flight is already
    // committing, so a restart cannot undo a commit in progress.
    if (m_inFlight && (!restart || isCommittingCurrent())) {
        QCoro::Task<NakamaSessionPtr> joined = join(m_inFlight);
        co_return co_await joined;
    }
    supersedeAttempts();
    auto flight = std::make_shared<Flight>();
    flight->attempt = m_attempts.current();
    m_inFlight = flight;
    // drive runs the sign-in by itself; this caller, like any later joiner, takes the outcome from
    // the flight.
    drive(flight);
    QCoro::Task<NakamaSessionPtr> joined = join(flight);
    co_return co_await joined;
}

QCoro::Task<> NativeAccountService::drive(std::shared_ptr<Flight> flight) {
    try {
        flight->value = co_await runSignIn(flight);
    } catch (...) {
        flight->error = std::current_exception();
    }
    // These are cleared only when they still hold this flight, since a restart may already have
    // put a newer flight in their place.
    if (m_inFlight == flight)
        m_inFlight.reset();
    if (m_committing == flight)
        m_committing.reset();
    // The event is set last, after the value or error and the bookkeeping, so joiners resume with
    // the outcome already in place.
    flight->done.set();
}

QCoro::Task<NakamaSessionPtr> NativeAccountService::ensureSessionForSignIn() {
    try {
        co_return co_await m_sessions.ensureSession();
    } catch (const NakamaSessionReauthenticationRequired&) {
        // A session that must sign in again is what this sign-in is for: go on without one.
    }
    co_return NakamaSessionPtr{};
}

QCoro::Task<NakamaSessionPtr> NativeAccountService::runSignIn(std::shared_ptr<Flight> flight) {
    const Attempt attempt = flight->attempt;
    co_await ensureSessionForSignIn();
    requireCurrentAttempt(attempt);
    const Exchanged exchanged = co_await authorizePrepareAndExchange(attempt);
    const NakamaSessionPtr candidate =
        co_await m_sessions.authenticateTicketDetached(exchanged.ticket);

    // Until the commit, any failure (a supersession included) logs the candidate out first.
    NakamaSessionPtr committed;
    std::exception_ptr failure;
    try {
        requireCurrentAttempt(attempt);
        co_await verifyCandidate(candidate);
        requireCurrentAttempt(attempt);
        // From here on, an account change waits for this flight instead of superseding it.
        m_committing = flight;
        if (exchanged.claim)
            co_await claimGuest(candidate, *exchanged.claim);
        requireCurrentAttempt(attempt);
        co_await verifyCandidate(candidate);
        requireCurrentAttempt(attempt);
        committed = co_await m_sessions.commitSession(candidate);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            co_await m_sessions.logoutBestEffort(candidate);
        } catch (...) {
            // The candidate is dropped either way and its server session expires on its own;
            // the caller must hear the first failure, rethrown below.
        }
        std::rethrow_exception(failure);
    }
    requireCurrentAttempt(attempt);
    // Recording the subject makes isRecoverable true for the committed session and stops a later
    // session with this user id from preparing a guest claim.
    m_recoverableSubjectId = committed->userId;
    co_await m_onSignedIn(committed, exchanged.claim.has_value());
    requireCurrentAttempt(attempt);
    co_return committed;
}

QCoro::Task<NativeAccountService::Exchanged> NativeAccountService::authorizePrepareAndExchange(
    Attempt attempt) {
    const std::optional<std::string> accessToken = co_await m_authorization->authorize();
    // This check runs before the cancellation test, so a superseded attempt reports supersession
    // rather than a cancelled sign-in.
    requireCurrentAttempt(attempt);
    if (!accessToken)
        throw NativeAccountSignInCancelledException();
    const NakamaSessionPtr session = co_await ensureSessionForSignIn();
    requireCurrentAttempt(attempt);
    Exchanged exchanged;
    // Only a guest's progress is claimed: a signed-in session (this account or another one)
    // never hands its progress to the account signing in.
    const bool isGuest = session && session->identity() == std::optional<std::string>("guest");
    if (isGuest && session->userId != m_recoverableSubjectId) {
        const nlohmann::ordered_json reply =
            co_await m_sessions.callJsonRpc(kPrepareGuestClaimRpc, session);
        exchanged.claim = parsePreparedGuestClaim(reply, m_sessions.clock().nowUtc());
    }
    requireCurrentAttempt(attempt);
    exchanged.ticket = co_await m_tickets->exchange(*accessToken);
    requireCurrentAttempt(attempt);
    co_return exchanged;
}

QCoro::Task<> NativeAccountService::verifyCandidate(NakamaSessionPtr candidate) {
    const nlohmann::ordered_json reply = co_await m_sessions.callJsonRpc(kAccountRpc, candidate);
    if (!confirmsRecoverableAccount(reply))
        throw NativeAccountProtocolException(
            "The account session did not confirm a recoverable identity.");
}

QCoro::Task<> NativeAccountService::claimGuest(NakamaSessionPtr candidate,
                                               PreparedGuestClaim claim) {
    // One key is used for all tries, so a retried call is sent as the same request.
    const std::string key = m_keyFactory();
    if (!isValidIdempotencyKey(key))
        throw NativeAccountProtocolException("Invalid guest claim idempotency key.");
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["claim_token"] = claim.claimToken;
    payload["idempotency_key"] = key;
    nlohmann::ordered_json reply;
    // With kClaimTries at 3 and the default delay: try 1 fails and waits 150 ms, try 2 fails and
    // waits 300 ms, and if try 3 fails its error is rethrown.
    for (int tryNumber = 1;; ++tryNumber) {
        std::exception_ptr failure;
        try {
            reply = co_await m_sessions.callJsonRpc(kClaimGuestRpc, candidate, payload);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            break;
        if (tryNumber == kClaimTries)
            std::rethrow_exception(failure);
        co_await m_claimRetryDelay(tryNumber);
    }
    // Only the RPC call is retried; a reply in the wrong shape throws here once. The parsed result
    // is not kept.
    parseGuestClaimResult(reply);
}

QCoro::Task<> NativeAccountService::changeAccount(Action action) {
    const std::shared_ptr<OneShotEvent> previous = m_pendingChange;
    const auto mine = std::make_shared<OneShotEvent>();
    m_pendingChange = mine;
    std::shared_ptr<Flight> committing;
    // A committing sign-in is allowed to finish; any other sign-in is superseded and dropped at
    // once.
    if (m_committing) {
        committing = m_inFlight;
    } else {
        supersedeAttempts();
        m_inFlight.reset();
    }
    std::exception_ptr failure;
    try {
        if (previous)
            co_await *previous;
        if (committing)
            co_await committing->done;
        // The run is ended again after the waits, so no attempt that was current during them
        // reaches the action.
        supersedeAttempts();
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    // The marker is reset only when no later change has replaced it, so signIn stays blocked until
    // the last queued change ends.
    if (m_pendingChange == mine)
        m_pendingChange.reset();
    // The event is set even on failure, so the next change in the chain is not left waiting.
    mine->set();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace vaylo
