/*
 * Wraps one subject's session so that RPCs only go out with a session whose user id matches the id
 * fixed at construction. resolve refreshes the session when it expires within the service's
 * margin, and callJsonRpc refreshes and retries once after response code 16; both go through
 * sharedRefresh, which runs refreshBoundSession behind m_pendingRefresh. A refresh failure that
 * confirmsSessionEnded accepts calls invalidate, which ends m_uses and calls onEnded once. dispose
 * ends the handle the same way but without the callback.
 */
#include "app/platform/nakama/subject_bound_nakama_session.h"

#include "toolkit/base/clock.h"

namespace vaylo {

std::shared_ptr<SubjectBoundNakamaSession> SubjectBoundNakamaSession::create(
    NakamaSessionService& service, std::function<void()> onEnded, NakamaSessionPtr session) {
    // Token is private, so only create can build the object, and every handle lives in a
    // shared_ptr, which the shared_from_this calls in the coroutines depend on.
    return std::make_shared<SubjectBoundNakamaSession>(Token{}, service, std::move(onEnded),
                                                       std::move(session));
}

SubjectBoundNakamaSession::SubjectBoundNakamaSession(Token, NakamaSessionService& service,
                                                     std::function<void()> onEnded,
                                                     NakamaSessionPtr session)
    : m_service(service), m_onEnded(std::move(onEnded)), m_bound(std::move(session)) {
    if (!m_bound || m_bound->userId.empty())
        throw AccountArgumentError("Invalid argument (session.userId): must not be empty");
    // The subject id is fixed here; refreshes and adopted sessions are compared against it and
    // never change it.
    m_subjectId = m_bound->userId;
}

bool SubjectBoundNakamaSession::confirmsSessionEnded(const std::exception_ptr& error) {
    try {
        // Only a refused refresh or a response with code 16 counts as the session having ended;
        // every other failure returns false and leaves the handle usable.
        std::rethrow_exception(error);
    } catch (const NakamaSessionRefreshRefused&) {
        return true;
    } catch (const NakamaResponseError& response) {
        return response.code() == 16;
    } catch (...) {
        return false;
    }
}

void SubjectBoundNakamaSession::invalidate() {
    // The guard makes invalidate idempotent, so onEnded runs at most once even when several
    // failures reach it.
    if (m_invalidated)
        return;
    m_invalidated = true;
    m_uses.end();
    // The callback runs last, after the handle is marked ended, so it may drop the owner's
    // reference while running operations still hold self.
    if (m_onEnded)
        m_onEnded();
}

void SubjectBoundNakamaSession::dispose() {
    if (m_invalidated)
        return;
    m_invalidated = true;
    m_uses.end();
}

QCoro::Task<NakamaSessionPtr> SubjectBoundNakamaSession::sharedRefresh() {
    // self keeps the handle alive across the co_await, since the refresh lambda and the caller may
    // outlive the owner's reference.
    const auto self = shared_from_this();
    // Named before the co_await: GCC 12 destroys a converted lambda temporary there twice.
    const std::function<QCoro::Task<NakamaSessionPtr>()> refresh = [self] {
        return self->refreshBoundSession();
    };
    co_return co_await m_pendingRefresh.run(refresh);
}

QCoro::Task<NakamaSessionPtr> SubjectBoundNakamaSession::resolve() {
    const auto self = shared_from_this();
    if (m_invalidated)
        throw AccountStateError(kAuthoritySessionInvalid);
    // For example, with a margin of 60 s and 30 s of validity left, hasExpired(now + 60 s) is true
    // and the session is refreshed now rather than expiring during the call.
    const QDateTime soon =
        m_service.clock().nowUtc().addSecs(NakamaSessionService::kRefreshMarginSecs);
    if (m_bound->hasExpired(soon))
        co_return co_await sharedRefresh();
    co_return NakamaSessionPtr(m_bound);  // a copy: co_return moves from lvalues
}

QCoro::Task<NakamaSessionPtr> SubjectBoundNakamaSession::refreshOnce(NakamaSessionPtr session) {
    const auto self = shared_from_this();
    // This compares pointers, not contents. If m_bound no longer matches the session that failed,
    // another refresh has already replaced it, and the current one is returned without a second
    // refresh.
    if (session != m_bound)
        co_return NakamaSessionPtr(
            m_bound);  // a copy: co_return moves from lvalues  // somebody has refreshed it already
    co_return co_await sharedRefresh();
}

QCoro::Task<NakamaSessionPtr> SubjectBoundNakamaSession::refreshBoundSession() {
    const auto self = shared_from_this();
    // Failures from either branch are captured here, so one place decides whether they end the
    // handle before they are rethrown.
    std::exception_ptr failure;
    NakamaSessionPtr result;
    bool superseded = false;
    try {
        if (m_invalidated)
            throw AccountStateError(kAuthoritySessionInvalid);
        try {
            result = co_await m_service.refreshSession(m_bound);
        } catch (const NakamaSessionSuperseded&) {
            // A superseded refresh does not fail here: the handle tries to adopt the service's
            // current session instead.
            superseded = true;
        }
        if (superseded) {
            result = co_await adoptSuperseding();
        } else {
            // A refresh that returns another user's session is refused, and confirmsSessionEnded
            // then ends the handle.
            if (result->userId != m_subjectId)
                throw NakamaSessionRefreshRefused("Nakama refresh changed the bound subject");
            // This check is repeated after the await: if the handle ended while the refresh was
            // pending, m_bound is not overwritten.
            if (m_invalidated)
                throw AccountStateError(kAuthoritySessionInvalid);
            m_bound = result;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (confirmsSessionEnded(failure))
            invalidate();
        std::rethrow_exception(failure);
    }
    co_return result;
}

QCoro::Task<NakamaSessionPtr> SubjectBoundNakamaSession::adoptSuperseding() {
    const NakamaSessionPtr current = m_service.currentSession();
    // With no current session to adopt, the superseded failure goes on to refreshBoundSession's
    // error path.
    if (!current)
        throw NakamaSessionSuperseded();
    // The service now holds another subject's session, so this handle refuses it and ends through
    // refreshBoundSession.
    if (current->userId != m_subjectId)
        throw NakamaSessionRefreshRefused(
            "Nakama session belongs to a subject this device has replaced");
    if (m_invalidated)
        throw AccountStateError(kAuthoritySessionInvalid);
    m_bound = current;
    co_return current;
}

QCoro::Task<nlohmann::ordered_json> SubjectBoundNakamaSession::callJsonRpc(
    std::string id, std::optional<nlohmann::ordered_json> payload) {
    const auto self = shared_from_this();
    // The token is taken before the first await, so if m_uses ends during any later await, the
    // !use checks see it.
    const auto use = m_uses.token();
    const NakamaSessionPtr session = co_await resolve();
    if (m_invalidated || !use)
        throw AccountStateError(kAuthoritySessionInvalid);
    std::optional<nlohmann::ordered_json> reply;
    try {
        reply = co_await m_service.callJsonRpc(id, session, payload);
    } catch (const NakamaResponseError& error) {
        // Only code 16 is swallowed here, to trigger the refresh and retry; every other response
        // error propagates unchanged.
        if (error.code() != 16)
            throw;
    }
    if (reply)
        co_return std::move(*reply);
    // The server no longer accepts this session: one shared refresh, then one retry.
    if (m_invalidated || !use)
        throw AccountStateError(kAuthoritySessionInvalid);
    // It passes the session that failed, so refreshOnce can tell whether someone else has already
    // refreshed it.
    const NakamaSessionPtr refreshed = co_await refreshOnce(session);
    if (m_invalidated || !use)
        throw AccountStateError(kAuthoritySessionInvalid);
    // The retry's errors, including a second code 16, propagate, and no further refresh is
    // attempted.
    co_return co_await m_service.callJsonRpc(id, refreshed, payload);
}

}  // namespace vaylo
