/*
 * Holds the device's account state for the app: the session service, the account service built on
 * it, the session bound to the signed-in subject, and any pending deletion request. initialize
 * builds the services and binds the restored session; a sign-in runs in the account service, whose
 * success callback binds the new session. Sign-out and both deletions run as actions in the
 * account service's change queue and end in returnToGuest, which unbinds, forgets the subject and
 * binds a fresh guest session. Waits hold shared copies of the services, so a replacement during a
 * wait leaves what the wait uses alive.
 */
#include "app/platform/account/native_app_platform_runtime.h"

#include "app/platform/nakama/app_platform_rpc_failure.h"
#include "app/platform/native_account_errors.h"
#include "app/platform/secure_storage.h"
#include "toolkit/base/channel_client.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/scheduler.h"
#include "toolkit/base/secure_random.h"

#include <vaylo/plugin_names.h>
#include "toolkit/core/debug_log.h"

namespace vaylo {

namespace {

// An account service with the session service it works on: the pair goes together, when the
// runtime has replaced the account service and its last wait has ended.
struct AccountServicePair {
    // This member is declared first, so it is destroyed after the account service, which holds a
    // reference to it.
    std::shared_ptr<NakamaSessionService> sessions;
    std::unique_ptr<NativeAccountService> accounts;  // destroyed first
};

}  // namespace

std::optional<std::string> recoverableSubjectOf(const NakamaSessionPtr& session) {
    // Only a session with an OIDC identity names a recoverable subject; a guest session, or no
    // session, gives nullopt.
    if (session && session->identity() == std::optional<std::string>("oidc"))
        return session->userId;
    return std::nullopt;
}

NativeAppPlatformRuntime::NativeAppPlatformRuntime(NativeAppPlatformDependencies dependencies)
    : m_deps(std::move(dependencies)) {}

NativeAppPlatformRuntime::~NativeAppPlatformRuntime() {
    if (m_bound)
        m_bound->dispose();
    if (m_accounts)
        m_accounts->dispose();
}

NativeAppPlatformRuntime& NativeAppPlatformRuntime::instance() {
    // The storage is constructed before the runtime, so as a function-local static it is destroyed
    // after the runtime, and the runtime's pointer to it stays valid.
    static ChannelSecureStorage storage(ChannelClient::instance());
    static NativeAppPlatformRuntime runtime([] {
        NativeAppPlatformDependencies deps;
        deps.endpoint = [] { return NakamaEndpoint::fromEnvironment(); };
        deps.accountSettings = [] { return AppPlatformAccountConfig::fromEnvironment(); };
        deps.storage = &storage;
        // The sign-in page goes to the system browser through the sign-in plug-in, which opens
        // only what the URL launcher would.
        deps.launcher = [](QUrl url) -> QCoro::Task<bool> {
            nlohmann::json args = nlohmann::json::object();
            args["url"] = url.toString(QUrl::FullyEncoded).toStdString();
            QCoro::Task<nlohmann::json> call =
                ChannelClient::instance().invoke(VAYLO_CHANNEL_OIDC, "authorize", std::move(args));
            const nlohmann::json reply = co_await call;
            // Any reply other than a JSON true, including a string or null, counts as the page not
            // being opened.
            co_return reply.is_boolean() && reply.get<bool>();
        };
        deps.bringToFront = [] {
            fireAndForget(
                ChannelClient::instance().invoke(VAYLO_CHANNEL_WINDOW_TO_FRONT, "activate"),
                "AppPlatform");
        };
        return deps;
    }());
    return runtime;
}

Clock& NativeAppPlatformRuntime::clock() const {
    return m_deps.clock ? *m_deps.clock : Clock::system();
}

SecureRandom& NativeAppPlatformRuntime::random() const {
    return m_deps.random ? *m_deps.random : SecureRandom::system();
}

QCoro::Task<bool> NativeAppPlatformRuntime::initialize() {
    if (!m_initialized) {
        const std::function<QCoro::Task<>()> start = [this] { return runInitialize(); };
        co_await m_pendingStart.run(start);
    }
    // A failed start leaves m_initialized false, so the next call runs the start again; once it is
    // true, later calls return at once.
    co_return m_initialized;
}

QCoro::Task<> NativeAppPlatformRuntime::runInitialize() {
    try {
        // A new attempt starts with services of its own. The failed attempt's go now, or when
        // the last wait that holds one of them ends.
        if (const auto replaced = std::exchange(m_accounts, nullptr))
            replaced->dispose();
        m_sessions.reset();
        const NakamaEndpoint endpoint = m_deps.endpoint();
        const auto sessions = std::make_shared<NakamaSessionService>(
            endpoint, *m_deps.storage, m_deps.http, clock(), random());
        m_sessions = sessions;
        // Empty settings leave the runtime without an account service: configureAccounts returns
        // early and sign-in reports unavailable.
        m_settings = m_deps.accountSettings();
        NakamaSessionPtr session;
        bool renewalRequired = false;
        try {
            session = co_await sessions->ensureSession();
        } catch (const NakamaSessionReauthenticationRequired&) {
            renewalRequired = true;
        }
        if (renewalRequired) {
            // The signed-in account is on the device but cannot be used until a new sign-in.
            configureAccounts(recoverableSubjectOf(sessions->currentSession()));
            // No session is bound in this case, so hasLiveAccount stays false until a sign-in
            // binds one, while hasStoredAccount can still see the stored OIDC session.
            m_initialized = true;
            co_return;
        }
        bindSession(session);
        configureAccounts(recoverableSubjectOf(session));
        m_initialized = true;
    } catch (...) {
        // m_initialized stays false, so a later initialize tries again with fresh services.
        clearBoundRuntime();
        debugPrint(kAppPlatformUnavailableLine);
    }
}

void NativeAppPlatformRuntime::bindSession(const NakamaSessionPtr& session) {
    clearBoundRuntime();
    // The callback reaches its own session through a weak pointer, so the callback does not keep
    // that session alive.
    auto holder = std::make_shared<std::weak_ptr<SubjectBoundNakamaSession>>();
    auto bound = SubjectBoundNakamaSession::create(
        *m_sessions,
        [this, holder] {
            const auto ended = holder->lock();
            // Only the binding that is still current is cleared; an older session's end notice
            // leaves a newer binding in place.
            if (ended && m_bound == ended)
                clearBoundRuntime();
        },
        session);
    *holder = bound;
    m_bound = std::move(bound);
}

void NativeAppPlatformRuntime::clearBoundRuntime() {
    if (auto bound = std::exchange(m_bound, nullptr))
        bound->dispose();
    if (m_deps.closeSnapFeature)
        m_deps.closeSnapFeature();
}

void NativeAppPlatformRuntime::configureAccounts(std::optional<std::string> recoverableSubject) {
    if (!m_settings)
        return;
    OidcClientEnvironment oidc;
    oidc.http = m_deps.http;
    oidc.clock = &clock();
    oidc.random = &random();
    oidc.launcher = m_deps.launcher;
    oidc.bringToFront = m_deps.bringToFront;
    Scheduler* scheduler = &m_deps.http.schedulerOrSystem();
    SecureRandom* source = &random();
    auto pair = std::make_shared<AccountServicePair>();
    pair->sessions = m_sessions;
    pair->accounts = std::make_unique<NativeAccountService>(
        *m_sessions, std::make_unique<SystemBrowserOidcAuthorizationClient>(*m_settings, oidc),
        std::make_unique<HttpNakamaTicketClient>(*m_settings, m_deps.http, &clock()),
        [this](NakamaSessionPtr session, bool) -> QCoro::Task<> {
            bindSession(session);
            co_return;
        },
        [source] { return newAccountDeletionRequest(*source); },
        [scheduler](int failedTry) {
            return sleepFor(*scheduler, NativeAccountService::defaultClaimRetryDelayMs(failedTry));
        },
        std::move(recoverableSubject));
    NativeAccountService* const accounts = pair->accounts.get();
    // The shared pointer points at the service but owns the pair, so anyone holding it also keeps
    // the session service alive. The previous account service is disposed.
    if (const auto replaced =
            std::exchange(m_accounts, std::shared_ptr<NativeAccountService>(pair, accounts)))
        replaced->dispose();
}

bool NativeAppPlatformRuntime::hasRecoverableAccount() const {
    return m_accounts && m_accounts->isRecoverable();
}

bool NativeAppPlatformRuntime::hasStoredAccount() const {
    if (hasRecoverableAccount())
        return true;
    // This falls back to the stored session, so an OIDC session still counts when the account
    // service is missing or has forgotten its subject.
    return m_sessions && recoverableSubjectOf(m_sessions->currentSession()).has_value();
}

bool NativeAppPlatformRuntime::hasLiveAccount() const {
    if (!hasRecoverableAccount() || !m_bound || m_bound->isInvalidated())
        return false;
    const NakamaSessionPtr& current = m_sessions->currentSession();
    // A live account needs all three: a recoverable subject, a bound session that is not
    // invalidated, and a bound subject equal to the current session's user.
    return current && m_bound->subjectId() == current->userId;
}

bool NativeAppPlatformRuntime::isSignInAvailable() const {
    // Sign-in also needs a valid deletion page, so a configuration without one offers no sign-in.
    return m_accounts && m_settings && m_settings->deletionPage.isValid();
}

std::optional<QUrl> NativeAppPlatformRuntime::accountDeletionUrl() const {
    if (!m_settings || !m_settings->deletionPage.isValid())
        return std::nullopt;
    return m_settings->deletionPage;
}

QCoro::Task<NakamaSessionPtr> NativeAppPlatformRuntime::signIn(bool restart) {
    // A deletion clean-up that failed earlier is retried before the sign-in begins.
    co_await retryLocalCleanUp();
    // Held until the sign-in ends, which may wait in the browser for minutes.
    const std::shared_ptr<NativeAccountService> accounts = m_accounts;
    if (!accounts)
        throw NativeAccountConfigurationException("Sign-in is not available right now.");
    QCoro::Task<NakamaSessionPtr> signingIn = accounts->signIn(restart);
    co_return co_await signingIn;
}

QCoro::Task<bool> NativeAppPlatformRuntime::reconnect() {
    // Initialization is retried first, so a runtime that failed to start can recover here.
    co_await initialize();
    co_await retryLocalCleanUp();
    co_return hasLiveAccount();
}

QCoro::Task<std::optional<QString>> NativeAppPlatformRuntime::readAccountDisplayName() {
    if (!m_sessions || !m_bound || !hasRecoverableAccount())
        co_return std::optional<QString>{};
    // Copies are taken before the waits, so a replaced binding or session service stays alive
    // until the waits end.
    const auto bound = m_bound;
    const std::shared_ptr<NakamaSessionService> sessions = m_sessions;
    try {
        const NakamaSessionPtr session = co_await bound->resolve();
        co_return co_await sessions->readDisplayName(session);
    } catch (...) {
        // The name only decorates the account screen, which shows its generic label without it.
    }
    co_return std::optional<QString>{};
}

// ---- Sign-out and deletion ----

QCoro::Task<> NativeAppPlatformRuntime::changeAccount(NativeAccountService::Action action) {
    if (const std::shared_ptr<NativeAccountService> accounts = m_accounts) {
        QCoro::Task<> change = accounts->changeAccount(std::move(action));
        co_await change;
    } else {
        // Without an account service, the action runs directly instead of being queued behind
        // other changes.
        co_await action();
    }
}

std::shared_ptr<NakamaSessionService> NativeAppPlatformRuntime::requireStoredAccount() const {
    if (!m_sessions || !hasStoredAccount())
        throw NativeAccountConfigurationException("No account is signed in on this device.");
    return m_sessions;
}

void NativeAppPlatformRuntime::requireLive() const {
    if (hasLiveAccount() && m_bound)
        return;
    // No account service means initialization failed or there are no settings, which is reported
    // as offline; otherwise the session has ended.
    if (!m_accounts)
        throw NativeAccountOfflineException();
    throw NativeAccountSessionEndedException();
}

QCoro::Task<NakamaSessionPtr> NativeAppPlatformRuntime::resolveForDeletion() {
    const auto bound = m_bound;
    std::exception_ptr failure;
    try {
        // Both callers run requireLive first, and it returns only when a session is bound.
        co_return co_await bound->resolve();
    } catch (const NakamaSessionRefreshRefused&) {
        throw NativeAccountSessionEndedException();
    } catch (...) {
        failure = std::current_exception();
    }
    // Any other failure counts as an ended session if the binding was invalidated in the meantime;
    // otherwise it is rethrown unchanged.
    if (bound->isInvalidated())
        throw NativeAccountSessionEndedException();
    std::rethrow_exception(failure);
}

QCoro::Task<> NativeAppPlatformRuntime::returnToGuest(
    std::shared_ptr<NakamaSessionService> service) {
    // Local state is cleared first: the binding, the pending deletion request and the account
    // service's subject. Forgetting the subject also supersedes any sign-in.
    clearBoundRuntime();
    m_pendingDeletion.reset();
    if (m_accounts)
        m_accounts->forgetRecoverableAccount();
    // A failure here propagates to the caller, whereas a failure to get the guest session below is
    // only logged.
    co_await service->endSession();
    std::exception_ptr failure;
    try {
        const NakamaSessionPtr guest = co_await service->ensureSession();
        // The guest is bound only when this service is still the runtime's, so a reinitialization
        // during the wait keeps its own binding.
        if (m_sessions == service)
            bindSession(guest);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        clearBoundRuntime();
        debugPrint(kGuestUnavailableAfterSignOutLine);
    }
}

QCoro::Task<> NativeAppPlatformRuntime::finishAfterServerDeletion(
    std::shared_ptr<NakamaSessionService> service) {
    // The server has deleted the account: whatever the device still has to clean up, the
    // deletion has happened and is reported so. A clean-up that fails is retried later.
    std::exception_ptr failure;
    try {
        QCoro::Task<> returning = returnToGuest(std::move(service));
        co_await returning;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The flag makes signIn and reconnect run returnToGuest again; the failure itself is not
        // rethrown.
        m_localCleanUpPending = true;
        debugPrint(kGuestUnavailableAfterSignOutLine);
    }
}

QCoro::Task<> NativeAppPlatformRuntime::retryLocalCleanUp() {
    if (!m_localCleanUpPending || !m_sessions)
        co_return;
    try {
        QCoro::Task<> returning = returnToGuest(m_sessions);
        co_await returning;
        // The flag is cleared only after a clean-up completes.
        m_localCleanUpPending = false;
    } catch (...) {
        // Still failing; tried again on the next account action.
    }
}

QCoro::Task<> NativeAppPlatformRuntime::signOut() {
    const NativeAccountService::Action action = [this]() -> QCoro::Task<> {
        const std::shared_ptr<NakamaSessionService> service = requireStoredAccount();
        // The session is noted before returnToGuest ends it, for the background logout that
        // follows.
        const NakamaSessionPtr noted = service->currentSession();
        co_await service->retireGuest();
        QCoro::Task<> returning = returnToGuest(service);
        co_await returning;
        // The logout goes on in the background and holds the service until it has finished.
        if (noted)
            fireAndForget([service, noted] { return service->logoutBestEffort(noted); },
                          "AppPlatform");
    };
    co_await changeAccount(action);
}

QCoro::Task<> NativeAppPlatformRuntime::deletePlayerAccountOnly() {
    const NativeAccountService::Action action = [this]() -> QCoro::Task<> {
        const std::shared_ptr<NakamaSessionService> service = requireStoredAccount();
        requireLive();
        const NakamaSessionPtr session = co_await resolveForDeletion();
        co_await service->retireGuest();
        bool ended = false;
        try {
            co_await service->deleteAccount(session);
        } catch (const NakamaAccountDeletionFailed& error) {
            // A 401 means the session ended and is reported as signInRequired; any other failed
            // status reaches the screen as failed.
            if (error.statusCode() != 401)
                throw;
            ended = true;
        }
        if (ended)
            throw NativeAccountSessionEndedException();
        QCoro::Task<> finishing = finishAfterServerDeletion(service);
        co_await finishing;
    };
    co_await changeAccount(action);
}

std::optional<QUrl> NativeAppPlatformRuntime::accountDeletionPage() {
    if (!m_settings || !m_settings->deletionPage.isValid())
        return std::nullopt;
    if (hasLiveAccount() && m_bound) {
        const std::string subject = m_bound->subjectId();
        // There is one request key per subject. While the same subject stays live the key is
        // reused, so reopening the page sends the same request; a different subject gets a new
        // key.
        if (!m_pendingDeletion || m_pendingDeletion->subjectId != subject)
            m_pendingDeletion =
                PendingAccountDeletion{subject, newAccountDeletionRequest(random())};
        return accountDeletionPageFor(m_settings->deletionPage, m_pendingDeletion->request);
    }
    // With no stored account, the page opens without a request; a stored account that is not live
    // gets no page.
    if (!hasStoredAccount())
        return accountDeletionPageFor(m_settings->deletionPage, std::nullopt);
    return std::nullopt;
}

bool NativeAppPlatformRuntime::hasPendingAccountDeletion() const {
    // A request noted for an earlier subject does not count.
    return m_pendingDeletion && hasLiveAccount() && m_bound &&
           m_pendingDeletion->subjectId == m_bound->subjectId();
}

QCoro::Task<> NativeAppPlatformRuntime::completeAccountDeletion() {
    const NativeAccountService::Action action = [this]() -> QCoro::Task<> {
        const std::shared_ptr<NakamaSessionService> service = requireStoredAccount();
        requireLive();
        if (!hasPendingAccountDeletion())
            throw NativeAccountDeletionNotConfirmedException();
        // These are copied before the waits, so the RPC and the checks after it use the request
        // and binding as they were when the action began.
        const PendingAccountDeletion pending = *m_pendingDeletion;
        const auto bound = m_bound;
        co_await resolveForDeletion();
        co_await service->retireGuest();
        nlohmann::ordered_json payload = nlohmann::ordered_json::object();
        payload["request"] = pending.request;
        nlohmann::ordered_json reply;
        std::exception_ptr failure;
        try {
            reply = co_await bound->callJsonRpc(kCompleteAccountDeletionRpc, payload);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (bound->isInvalidated() || SubjectBoundNakamaSession::confirmsSessionEnded(failure))
                throw NativeAccountSessionEndedException();
            // A refusal with identity_rejected keeps the pending request for a later try.
            const AppPlatformRpcFailure classified =
                classifyAppPlatformRpcError(AppPlatformRpcFamily::identity, failure);
            if (classified.outcome() == AppPlatformOutcomeClass::refused &&
                classified.cause() == std::optional<std::string>("identity_rejected"))
                throw NativeAccountDeletionNotConfirmedException();
            if (classified.outcome() == AppPlatformOutcomeClass::refused &&
                classified.cause() == std::optional<std::string>("identity_conflict")) {
                // The request is dropped only if it is still the one sent, so a newer request made
                // during the call survives.
                if (m_pendingDeletion && m_pendingDeletion->request == pending.request)
                    m_pendingDeletion.reset();
                throw NativeAccountDeletionOtherAccountException();
            }
            // Any other failure is thrown in its classified form, which the facade reports as
            // failed.
            throw classified;
        }
        // Only exactly {"deleted": true} counts. Any other reply fails before the local clean-up,
        // so the local account is kept.
        if (!isAccountDeletionCompleted(reply))
            throw NativeAccountProtocolException(
                "Nakama answered the account deletion with an unreadable response.");
        QCoro::Task<> finishing = finishAfterServerDeletion(service);
        co_await finishing;
    };
    co_await changeAccount(action);
}

}  // namespace vaylo
