// The whole account runtime against the fake game server and the fake identity service over
// loopback HTTPS, with the browser stand-in following each sign-in to the loopback listener.
// Time is virtual (the fixture's clock) for deadlines, tokens and tickets alike.
#pragma once

#include "app/platform/account/app_platform_account.h"
#include "app/platform/oidc/system_browser_oidc_authorization_client.h"
#include "tests/account/account_fixture.h"
#include "tests/account/fake_identity_service.h"

#include <QTcpServer>

namespace vaylo::test {

// A port that was free a moment ago (the fixed product port may be taken on a busy machine).
inline quint16 freeLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class AccountRuntimeFixture : public AccountFixture {
protected:
    AccountRuntimeFixture()
        : identity([this] { return clock.nowUtc().toSecsSinceEpoch(); }, server),
          callbackPort(freeLoopbackPort()) {}
    ~AccountRuntimeFixture() override {
        // Sign-out sends its server-side logout in the background; let it reach the fake before
        // the runtime and the servers go away under it.
        spinUntil([this] { return !runtime || sessionIdle(); });
    }

    bool sessionIdle() const {
        return !runtime->sessionService() || runtime->sessionService()->isIdle();
    }

    AppPlatformAccountConfig settings() const {
        const QString issuer = identity.issuer();
        return AppPlatformAccountConfig::parseSettings(
            issuer, QString::fromStdString(identity.clientId()),
            QStringLiteral("http://127.0.0.1:%1/callback").arg(callbackPort),
            issuer + QStringLiteral("/nakama/ticket"), issuer + QStringLiteral("/account/delete"));
    }

    NativeAppPlatformDependencies dependencies(bool withSettings = true) {
        NativeAppPlatformDependencies deps;
        deps.endpoint = [this] { return server.endpoint(); };
        deps.accountSettings = [this, withSettings]() -> std::optional<AppPlatformAccountConfig> {
            if (!withSettings)
                return std::nullopt;
            return settings();
        };
        deps.storage = &storage;
        deps.http = AccountHttpEnvironment{&clock, testAuthority().clientConfiguration()};
        deps.clock = &clock;
        deps.random = &SecureRandom::system();
        deps.launcher = [this](QUrl url) -> QCoro::Task<bool> {
            browser.open(url);
            co_return true;
        };
        deps.bringToFront = [this] { ++broughtToFront; };
        deps.closeSnapFeature = [this] { ++snapClosed; };
        return deps;
    }

    // An authorization client of these settings whose browser is the stand-in.
    std::unique_ptr<SystemBrowserOidcAuthorizationClient> oidcClient() {
        OidcClientEnvironment environment;
        environment.http = AccountHttpEnvironment{&clock, testAuthority().clientConfiguration()};
        environment.clock = &clock;
        environment.launcher = [this](QUrl url) -> QCoro::Task<bool> {
            browser.open(url);
            co_return true;
        };
        return std::make_unique<SystemBrowserOidcAuthorizationClient>(settings(), environment);
    }
    // The outcome of one authorization: "token", "none" (cancelled) or the error text.
    std::string authorizeOutcome() {
        auto client = oidcClient();
        try {
            const auto token = run(client->authorize());
            return token ? "token" : "none";
        } catch (const std::exception& error) {
            return error.what();
        }
    }

    NativeAppPlatformRuntime& start(bool withSettings = true) {
        runtime = std::make_unique<NativeAppPlatformRuntime>(dependencies(withSettings));
        run(runtime->initialize());
        return *runtime;
    }

    FakeIdentityService identity;
    BrowserStandIn browser;
    quint16 callbackPort;
    int broughtToFront = 0;
    int snapClosed = 0;
    std::unique_ptr<NativeAppPlatformRuntime> runtime;
};

}  // namespace vaylo::test
