// The single player-account runtime of the application. Started once before the root view; from
// then on it holds the device's game-server session service, the account settings, the sign-in
// service and the subject-bound session of the player now on the device. Screens never touch
// these: they call the facades (app_platform_account.h), which turn every failure into a result.
//
// The start never fails: an invalid endpoint or setting, a storage or network failure all end in
// the debug line "[AppPlatform] Native session unavailable." and a runtime without an account
// that a later reconnect starts again. Sign-out and deletion return the device to a fresh guest
// whose credential was rotated first.
//
// Threading: UI thread only. Ownership: lives for the whole run (instance()), or as long as a test
// keeps it; the dependencies outlive it. The session and account services it builds are shared:
// every wait of the runtime on a service holds a reference to it, so a service that a later start
// replaces goes as soon as its last such wait has ended (an account service also holds the
// session service it works on).
#pragma once

#include "app/config/app_platform_account_config.h"
#include "app/platform/account/native_account_service.h"
#include "app/platform/app_platform.h"
#include "app/platform/nakama/subject_bound_nakama_session.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace vaylo {

class SecureStorage;

struct NativeAppPlatformDependencies {
    std::function<NakamaEndpoint()> endpoint;  // throws AccountFormatError when invalid
    std::function<std::optional<AppPlatformAccountConfig>()> accountSettings;
    SecureStorage* storage = nullptr;
    AccountHttpEnvironment http;
    Clock* clock = nullptr;                          // nullptr: Clock::system()
    SecureRandom* random = nullptr;                  // nullptr: SecureRandom::system()
    DesktopLoopbackOidcPlatform::Launcher launcher;  // opens the sign-in page in the browser
    std::function<void()> bringToFront;
    std::function<void()> closeSnapFeature;
};

inline constexpr const char* kGuestUnavailableAfterSignOutLine =
    "[AppPlatform] Guest session unavailable after sign-out.";

class NativeAppPlatformRuntime final : public AppPlatformRuntime {
public:
    explicit NativeAppPlatformRuntime(NativeAppPlatformDependencies dependencies);
    ~NativeAppPlatformRuntime() override;

    // The runtime of the run, over the product's settings and plug-ins.
    static NativeAppPlatformRuntime& instance();

    // Never throws; true once the runtime is initialized.
    QCoro::Task<bool> initialize() override;
    bool hasStoredAccount() const override;
    void clearBoundSession() override { clearBoundRuntime(); }

    // The snap feature's readiness closes whenever the bound session is dropped.
    void setSnapFeatureCloser(std::function<void()> close) {
        m_deps.closeSnapFeature = std::move(close);
    }

    bool isInitialized() const { return m_initialized; }
    bool hasLiveAccount() const;
    bool isSignInAvailable() const;
    std::optional<QUrl> accountDeletionUrl() const;
    const std::optional<AppPlatformAccountConfig>& accountSettings() const { return m_settings; }

    QCoro::Task<NakamaSessionPtr> signIn(bool restart);
    QCoro::Task<bool> reconnect();
    QCoro::Task<std::optional<QString>> readAccountDisplayName();

    QCoro::Task<> signOut();
    QCoro::Task<> deletePlayerAccountOnly();
    std::optional<QUrl> accountDeletionPage();
    QCoro::Task<> completeAccountDeletion();
    bool hasPendingAccountDeletion() const;

    // For tests: the objects the runtime holds now.
    NakamaSessionService* sessionService() const { return m_sessions.get(); }
    const std::shared_ptr<SubjectBoundNakamaSession>& boundSession() const { return m_bound; }

private:
    struct PendingAccountDeletion {
        std::string subjectId;
        std::string request;
    };

    QCoro::Task<> runInitialize();
    void bindSession(const NakamaSessionPtr& session);
    void clearBoundRuntime();
    void configureAccounts(std::optional<std::string> recoverableSubject);
    bool hasRecoverableAccount() const;
    QCoro::Task<> changeAccount(NativeAccountService::Action action);
    std::shared_ptr<NakamaSessionService> requireStoredAccount() const;
    void requireLive() const;
    QCoro::Task<NakamaSessionPtr> resolveForDeletion();
    QCoro::Task<> returnToGuest(std::shared_ptr<NakamaSessionService> service);
    QCoro::Task<> finishAfterServerDeletion(std::shared_ptr<NakamaSessionService> service);
    QCoro::Task<> retryLocalCleanUp();
    Clock& clock() const;
    SecureRandom& random() const;

    NativeAppPlatformDependencies m_deps;
    bool m_initialized = false;
    SharedPendingResult<void> m_pendingStart;
    std::optional<AppPlatformAccountConfig> m_settings;
    std::shared_ptr<NakamaSessionService> m_sessions;
    std::shared_ptr<NativeAccountService> m_accounts;
    std::shared_ptr<SubjectBoundNakamaSession> m_bound;
    std::optional<PendingAccountDeletion> m_pendingDeletion;
    // The server deleted the account but the device could not yet forget its session.
    bool m_localCleanUpPending = false;
};

// The recoverable subject of a session: its user id when its identity is "oidc", else none.
std::optional<std::string> recoverableSubjectOf(const NakamaSessionPtr& session);

}  // namespace vaylo
