// One OpenID Connect sign-in with the identity service in the system browser: authorization code
// with an S256 PKCE challenge, as a public client. Every attempt fetches the discovery document
// and the signing keys afresh through a bounded HTTP client, accepts only endpoints on the
// issuer's exact origin, verifies the ID token's signature against that key set only (see
// json_web_key_set.h), its nonce, issuer, audience and times, and gives back the access token.
// Nothing (state, nonce, verifier, keys, tokens) outlives the attempt, and nothing of it is
// logged.
//
// Threading: UI thread only. Ownership: the environment's clock, random source and scheduler
// outlive the client.
#pragma once

#include "app/config/app_platform_account_config.h"
#include "app/platform/bounded_account_http_client.h"
#include "app/platform/oidc/desktop_loopback_oidc_platform.h"

#include <QDateTime>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

namespace vaylo {

class Clock;
class SecureRandom;

// The browser sign-in as the sign-in orchestration sees it.
class OidcAuthorizationClient {
public:
    virtual ~OidcAuthorizationClient() = default;
    // The access token, or none when the user cancelled (or a newer attempt replaced this one).
    virtual QCoro::Task<std::optional<std::string>> authorize() = 0;
    // Ends an attempt that still waits for the browser; its authorize() gives none.
    virtual void cancel() = 0;
};

struct OidcClientEnvironment {
    AccountHttpEnvironment http;
    Clock* clock = nullptr;          // nullptr: Clock::system()
    SecureRandom* random = nullptr;  // nullptr: SecureRandom::system()
    DesktopLoopbackOidcPlatform::Launcher launcher;
    std::function<void()> bringToFront;
};

class SystemBrowserOidcAuthorizationClient final : public OidcAuthorizationClient {
public:
    static constexpr qint64 kMaxResponseBytes = 65536;
    static constexpr qint64 kDeadlineMs = 8000;
    static constexpr qint64 kClockToleranceSecs = 60;

    SystemBrowserOidcAuthorizationClient(AppPlatformAccountConfig settings,
                                         OidcClientEnvironment environment);
    ~SystemBrowserOidcAuthorizationClient() override;

    QCoro::Task<std::optional<std::string>> authorize() override;
    void cancel() override;

    // The strict claim check of a verified ID token.
    static bool hasAdmittedNativeIdTokenClaims(const nlohmann::ordered_json& claims,
                                               const QString& issuer, const QString& clientId,
                                               const QDateTime& now);

    // Scheme, host and effective port of the issuer; no user information, query or fragment.
    static bool isExactIssuerOrigin(const QUrl& uri, const QUrl& issuer);

private:
    QCoro::Task<std::optional<std::string>> runAttempt(BoundedAccountHttpClient& http);

    AppPlatformAccountConfig m_settings;
    OidcClientEnvironment m_environment;
    std::unique_ptr<DesktopLoopbackOidcPlatform> m_loopback;
};

}  // namespace vaylo
