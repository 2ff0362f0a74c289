// The account runtime's handle on the session of one player (one subject). It refreshes that
// session at most once at a time, retries an RPC once after the server reports the session
// unauthenticated, and ends itself for good (calling its owner back once) when the subject's
// session has ended.
//
// Ownership: always held in a std::shared_ptr (create()); running operations keep the handle
// alive, so the ended callback may drop the owner's reference. The service outlives every use of
// the handle: whoever waits on the handle holds the service too.
// Threading: UI thread only.
#pragma once

#include "app/platform/nakama/nakama_session_service.h"
#include "toolkit/base/lifetime_guard.h"

#include <functional>
#include <memory>

namespace vaylo {

inline constexpr const char* kAuthoritySessionInvalid =
    "The Nakama authority session is no longer valid";

class SubjectBoundNakamaSession : public std::enable_shared_from_this<SubjectBoundNakamaSession> {
    struct Token {};

public:
    // Throws AccountArgumentError naming "session.userId" when the session has no user id.
    static std::shared_ptr<SubjectBoundNakamaSession> create(NakamaSessionService& service,
                                                             std::function<void()> onEnded,
                                                             NakamaSessionPtr session);
    SubjectBoundNakamaSession(Token, NakamaSessionService& service, std::function<void()> onEnded,
                              NakamaSessionPtr session);

    QCoro::Task<NakamaSessionPtr> resolve();
    QCoro::Task<nlohmann::ordered_json> callJsonRpc(
        std::string id, std::optional<nlohmann::ordered_json> payload = std::nullopt);
    void dispose();

    static bool confirmsSessionEnded(const std::exception_ptr& error);

    const std::string& subjectId() const { return m_subjectId; }
    const NakamaSessionPtr& boundSession() const { return m_bound; }
    bool isInvalidated() const { return m_invalidated; }

private:
    QCoro::Task<NakamaSessionPtr> sharedRefresh();
    QCoro::Task<NakamaSessionPtr> refreshOnce(NakamaSessionPtr session);
    QCoro::Task<NakamaSessionPtr> refreshBoundSession();
    QCoro::Task<NakamaSessionPtr> adoptSuperseding();
    void invalidate();

    NakamaSessionService& m_service;
    std::string m_subjectId;
    std::function<void()> m_onEnded;
    NakamaSessionPtr m_bound;
    SharedPendingResult<NakamaSessionPtr> m_pendingRefresh;
    bool m_invalidated = false;
    // Ends with the handle (invalidated or disposed): an RPC that began before fails instead of
    // using a session of a replaced subject.
    LifetimeGuard m_uses;
};

}  // namespace vaylo
