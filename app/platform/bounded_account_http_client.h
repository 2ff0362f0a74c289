// The HTTP client of the account layer. Over the platform client (QNetworkAccessManager) it
// guarantees: every call ends within a whole-call deadline (connect, head and whole body, timed
// on the injectable scheduler); a body larger than the byte cap fails instead of being read; no
// request leaves the trusted origin and no redirect is followed; close() fails and aborts every
// call still running. Callers create one client per operation and close it when it ends.
//
// Threading: UI thread only. Ownership: the scheduler outlives the client; destroying the client
// closes it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

class QNetworkAccessManager;

namespace vaylo {

class Scheduler;

// What the account layer's HTTP traffic runs on: the scheduler that times deadlines and the TLS
// settings (tests trust their own CA; the product uses the system's).
struct AccountHttpEnvironment {
    Scheduler* scheduler = nullptr;  // nullptr: Scheduler::system()
    std::optional<QSslConfiguration> tls;

    Scheduler& schedulerOrSystem() const;
};

// A caller's own abort switch for a request; triggering it fails the call.
class AccountAbortSignal {
public:
    void trigger();
    bool isTriggered() const { return m_triggered; }
    int subscribe(std::function<void()> callback);
    void unsubscribe(int id);

private:
    bool m_triggered = false;
    int m_lastId = 0;
    std::map<int, std::function<void()>> m_callbacks;
};

// One request. Copies share one "finalized" state: a request is sent at most once.
class AccountHttpRequest {
public:
    AccountHttpRequest(QByteArray method, QUrl url);

    const QByteArray& method() const { return m_state->method; }
    const QUrl& url() const { return m_state->url; }
    void setHeader(const QByteArray& name, const QByteArray& value);
    const QList<QPair<QByteArray, QByteArray>>& headers() const { return m_state->headers; }
    void setBody(QByteArray body) { m_state->body = std::move(body); }
    const QByteArray& body() const { return m_state->body; }
    void setAbortSignal(std::shared_ptr<AccountAbortSignal> signal) {
        m_state->abort = std::move(signal);
    }
    const std::shared_ptr<AccountAbortSignal>& abortSignal() const { return m_state->abort; }

    bool isFinalized() const { return m_state->finalized; }
    void finalize() { m_state->finalized = true; }

private:
    struct State {
        QByteArray method;
        QUrl url;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        std::shared_ptr<AccountAbortSignal> abort;
        bool finalized = false;
    };
    std::shared_ptr<State> m_state;
};

struct AccountHttpResponse {
    int statusCode = 0;
    QByteArray reasonPhrase;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;           // complete, at most the client's cap
    qint64 contentLength = 0;  // the number of body bytes
    QUrl url;
    bool isRedirect = false;
    bool persistentConnection = true;

    QByteArray header(const QByteArray& name) const;
};

// An application/x-www-form-urlencoded body: each name and value as UTF-8, letters, digits and
// "-._~" kept, a space as "+", every other byte as "%XX" (upper-case hex), pairs joined by "&".
QByteArray encodeFormBody(const QList<QPair<QString, QString>>& fields);

class BoundedAccountHttpClient {
public:
    BoundedAccountHttpClient(qint64 maxResponseBytes, qint64 deadlineMs,
                             std::optional<QUrl> trustedOrigin,
                             AccountHttpEnvironment environment = {});
    ~BoundedAccountHttpClient();
    BoundedAccountHttpClient(const BoundedAccountHttpClient&) = delete;
    BoundedAccountHttpClient& operator=(const BoundedAccountHttpClient&) = delete;

    // Throws AccountStateError("Account HTTP client is closed"), AccountFormatError("Account
    // endpoint is outside the trusted issuer") or AccountStateError("Account request was
    // finalized before policy checks") before any connection; then completes with the response
    // or fails with AccountTimeoutError("Account HTTP deadline exceeded"), AccountFormatError(
    // "Account response body is too large"), AccountHttpAbortedError or AccountNetworkError.
    // Any answer with a status line is a response, whatever its status: callers judge it.
    QCoro::Task<AccountHttpResponse> send(AccountHttpRequest request);

    // Idempotent.
    void close();

    qint64 deadlineMs() const { return m_deadlineMs; }

    // Same scheme, host and effective port, no user information and no fragment.
    static bool isWithinOrigin(const QUrl& url, const QUrl& origin);

private:
    struct Call;
    void fail(const std::shared_ptr<Call>& call, std::exception_ptr error);
    void settle(const std::shared_ptr<Call>& call);
    void start(const std::shared_ptr<Call>& call, const AccountHttpRequest& request);

    qint64 m_maxResponseBytes;
    qint64 m_deadlineMs;
    std::optional<QUrl> m_trustedOrigin;
    AccountHttpEnvironment m_environment;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::set<std::shared_ptr<Call>> m_active;
    bool m_closed = false;
};

}  // namespace vaylo
