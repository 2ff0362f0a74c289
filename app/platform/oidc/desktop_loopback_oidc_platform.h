// The desktop end of a browser sign-in: for each attempt a small HTTP listener on 127.0.0.1 at
// the enrolled callback's port, the authorization URL opened in the system browser, and exactly
// one well-formed callback carrying the attempt's state taken back. The browser gets one of three
// small pages; everything else is refused.
//
// Guarantees beyond the happy path: the listener binds the IPv4 loopback address only; any GET on
// the callback path ends the attempt (a refused one with the failure page and a refusal error),
// other paths and methods are answered and the attempt keeps waiting; any body (Content-Length or
// Transfer-Encoding) is refused; request lines, header blocks and slow senders are bounded, and
// at the connection cap the oldest connection that has sent nothing is closed, so idle
// connections cannot keep the callback out; a callback's query, code and tokens are never
// logged. A new attempt, cancel() or the end of getAuthorizationResponse() stops the attempt and
// releases the port.
//
// Threading: UI thread only. Ownership: the scheduler outlives the platform; the platform
// outlives its running attempt's caller.
#pragma once

#include "app/platform/oidc/loopback_http.h"
#include "app/platform/oidc/oidc_authorization_values.h"

#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vaylo {

class Scheduler;

class DesktopLoopbackOidcPlatform {
public:
    // Opens a URL in the system browser and answers whether it did.
    using Launcher = std::function<QCoro::Task<bool>(QUrl)>;

    struct Options {
        Launcher launcher;
        std::function<void()> bringToFront;  // called once a callback is accepted; may be empty
        Scheduler* scheduler = nullptr;      // nullptr: Scheduler::system()
        qint64 attemptTimeoutMs = 600000;
        qint64 browserTimeoutMs = 10000;
        qint64 requestHeadTimeoutMs = 5000;  // a client must send its whole request head by then
        int maxConnections = 16;  // open at once; beyond it an idle one makes room, else dropped
    };

    static constexpr qsizetype kMaxQueryBytes = loopback_http::kMaxQueryBytes;
    static constexpr qsizetype kMaxRequestLineBytes = loopback_http::kMaxRequestLineBytes;
    static constexpr qsizetype kMaxHeadBytes = loopback_http::kMaxHeadBytes;
    static constexpr int kMaxCodeLength = 2048;

    explicit DesktopLoopbackOidcPlatform(Options options);
    ~DesktopLoopbackOidcPlatform();
    DesktopLoopbackOidcPlatform(const DesktopLoopbackOidcPlatform&) = delete;
    DesktopLoopbackOidcPlatform& operator=(const DesktopLoopbackOidcPlatform&) = delete;

    // http, host exactly 127.0.0.1, an explicit port from 1024 to 65535, path exactly /callback,
    // no user information, query or fragment.
    static bool isDesktopLoopbackRedirect(const QUrl& uri);

    // Runs one attempt. Throws DesktopOidcSignInCancelled (cancelled here or declined at the
    // identity service) or DesktopOidcCallbackException.
    QCoro::Task<OidcAuthorizationResponse> getAuthorizationResponse(
        std::optional<QUrl> authorizationEndpoint, OidcAuthorizationRequest request);

    // Stops the current attempt, if any, with DesktopOidcSignInCancelled.
    void cancel();

    bool hasAttempt() const { return m_current != nullptr; }
    // The connections the current attempt has taken from the listener, kept or refused at the
    // cap (0 without an attempt): a client knows its connection is up before the listener does.
    int connectionsTakenIn() const;

    struct Attempt;

private:
    Options m_options;
    std::shared_ptr<Attempt> m_current;
};

}  // namespace vaylo
