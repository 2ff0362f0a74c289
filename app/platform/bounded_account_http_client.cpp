/*
 * Sends account HTTP calls under a response byte cap, a deadline and an optional trusted origin,
 * and provides form encoding, header lookup and an abort signal for them. send checks the client
 * and the origin, finalizes the request and registers a Call in m_active. It then arms the
 * deadline timer and the abort subscription and starts the Qt reply, whose slots collect the body
 * against the cap. Whichever comes first (finished, deadline, abort, cap breach or close) settles
 * the Call once: the timer is cancelled, the subscription dropped and the reply aborted. The
 * waiting coroutine resumes on a later event-loop turn, where it rethrows the error or returns the
 * response.
 */
#include "app/platform/bounded_account_http_client.h"

#include "app/config/account_errors.h"
#include "toolkit/base/app_scope.h"
#include "toolkit/base/one_shot_event.h"
#include "toolkit/base/scheduler.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace vaylo {

namespace {

std::exception_ptr abortedError(const QUrl& url) {
    // Origin and path only: a query may hold something that must not reach a log.
    const QString shown =
        url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
    return std::make_exception_ptr(AccountHttpAbortedError(shown.toStdString()));
}

// Qt reports an answer with an error status (400 and up) through an error code of its own (400
// as ProtocolInvalidOperationError, 401 as AuthenticationRequiredError, 500 as
// InternalServerError, ...), yet the answer is complete and belongs to the caller. Only an error
// of the connection itself, or a broken body, means that no whole answer arrived.
bool isCompleteAnswer(QNetworkReply::NetworkError error, int status) {
    if (error == QNetworkReply::NoError)
        return true;
    // Qt's codes above NoError up to UnknownNetworkError are connection-level failures;
    // ProtocolFailure marks a broken body. Proxy, content and server codes are left to the status
    // check.
    const bool brokenTransfer =
        (error > QNetworkReply::NoError && error <= QNetworkReply::UnknownNetworkError) ||
        error == QNetworkReply::ProtocolFailure;
    // With an error set, only a status of 400 or more counts as complete. Example: 404 with
    // ContentNotFoundError is a complete answer; 200 with RemoteHostClosedError is a transfer
    // error.
    return status >= 400 && !brokenTransfer;
}

// Our words for a call that got no whole answer: Qt's own text names the URL.
std::exception_ptr transferError(QNetworkReply::NetworkError error, bool statusArrived) {
    const char* what = "the account service could not be reached";
    // A status that arrived means the server answered, so the failure is read as a cut-off answer;
    // only without one does a TLS handshake failure get its own wording.
    if (statusArrived)
        what = "the answer was cut off";
    else if (error == QNetworkReply::SslHandshakeFailedError)
        what = "the secure connection could not be established";
    return std::make_exception_ptr(
        AccountNetworkError(std::string("Account HTTP request failed: ") + what));
}

std::exception_ptr tooLargeError() {
    return std::make_exception_ptr(AccountFormatError("Account response body is too large"));
}

int defaultPort(const QString& scheme) {
    if (scheme == QStringLiteral("https"))
        return 443;
    if (scheme == QStringLiteral("http"))
        return 80;
    // With -1, QUrl::port returns -1 for a URL without a port, so two port-less URLs of another
    // scheme compare equal.
    return -1;
}

}  // namespace

// Encodes as application/x-www-form-urlencoded over UTF-8 bytes: unreserved characters stay, a
// space becomes '+', any other byte becomes upper-case %XX. Example: "a b&é" gives a+b%26%C3%A9.
// Pairs keep their given order.
QByteArray encodeFormBody(const QList<QPair<QString, QString>>& fields) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto encode = [](const QString& text) {
        QByteArray out;
        for (const char c : text.toUtf8()) {
            const auto b = static_cast<unsigned char>(c);
            if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                b == '-' || b == '.' || b == '_' || b == '~') {
                out.append(c);
            } else if (b == ' ') {
                out.append('+');
            } else {
                out.append('%');
                out.append(kHex[b >> 4]);
                out.append(kHex[b & 0x0F]);
            }
        }
        return out;
    };
    QByteArray body;
    for (const auto& [name, value] : fields) {
        // Each pair adds at least '=', so the body is non-empty after the first pair and every
        // later pair gets its '&'.
        if (!body.isEmpty())
            body.append('&');
        body.append(encode(name) + '=' + encode(value));
    }
    return body;
}

Scheduler& AccountHttpEnvironment::schedulerOrSystem() const {
    return scheduler ? *scheduler : Scheduler::system();
}

void AccountAbortSignal::trigger() {
    if (m_triggered)
        return;
    // Runs once. The callbacks are moved out before any runs, so one that subscribes or
    // unsubscribes does not disturb the loop, and a second trigger does nothing.
    m_triggered = true;
    auto callbacks = std::exchange(m_callbacks, {});
    for (auto& [id, callback] : callbacks)
        callback();
}

int AccountAbortSignal::subscribe(std::function<void()> callback) {
    // Ids start at 1. A callback added after trigger is stored but never run; send checks
    // isTriggered before subscribing.
    m_callbacks.emplace(++m_lastId, std::move(callback));
    return m_lastId;
}

void AccountAbortSignal::unsubscribe(int id) {
    m_callbacks.erase(id);
}

AccountHttpRequest::AccountHttpRequest(QByteArray method, QUrl url)
    : m_state(std::make_shared<State>()) {
    m_state->method = std::move(method);
    m_state->url = std::move(url);
}

void AccountHttpRequest::setHeader(const QByteArray& name, const QByteArray& value) {
    m_state->headers.append(qMakePair(name, value));
}

QByteArray AccountHttpResponse::header(const QByteArray& name) const {
    // The first match wins, compared case-insensitively. A missing header and an empty one both
    // give an empty array.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// State of one send. The waiter and m_active hold it strongly; the timer, abort and reply
// callbacks hold it only weakly. Once settled and erased from m_active, it lives as long as its
// waiter.
struct BoundedAccountHttpClient::Call {
    QUrl url;
    std::shared_ptr<OneShotEvent> done = std::make_shared<OneShotEvent>();
    // Set only by settle; every path checks it, so the first outcome wins.
    bool settled = false;
    std::exception_ptr error;
    std::optional<AccountHttpResponse> response;
    QPointer<QNetworkReply> reply;
    std::unique_ptr<QObject> connections;  // context of this call's signal connections
    QByteArray body;
    Scheduler::TimerId timer = 0;
    std::shared_ptr<AccountAbortSignal> abortSignal;
    int abortSubscription = 0;

    // Stops the network work: drops our connections, then aborts and frees the reply.
    void release() {
        if (connections) {
            // Deferred: this may run inside one of the slots that the context carries.
            if (reply)
                QObject::disconnect(reply, nullptr, connections.get(), nullptr);
            connections.release()->deleteLater();
        }
        // reply is nulled before abort(), so any slot reached during the abort sees no reply and
        // returns.
        if (reply) {
            QNetworkReply* r = reply;
            reply = nullptr;
            r->abort();
            r->deleteLater();
        }
    }
};

BoundedAccountHttpClient::BoundedAccountHttpClient(qint64 maxResponseBytes, qint64 deadlineMs,
                                                   std::optional<QUrl> trustedOrigin,
                                                   AccountHttpEnvironment environment)
    : m_maxResponseBytes(maxResponseBytes),
      m_deadlineMs(deadlineMs),
      m_trustedOrigin(std::move(trustedOrigin)),
      m_environment(std::move(environment)),
      m_network(std::make_unique<QNetworkAccessManager>()) {
    // Redirects are never followed (set here and again per request): a 3xx goes back to the caller
    // as is, flagged by isRedirect.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

BoundedAccountHttpClient::~BoundedAccountHttpClient() {
    close();
}

bool BoundedAccountHttpClient::isWithinOrigin(const QUrl& url, const QUrl& origin) {
    if (!url.isValid() || !url.userInfo().isEmpty() || url.hasFragment())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != origin.scheme().toLower())
        return false;
    if (url.host().isEmpty() || url.host().compare(origin.host(), Qt::CaseInsensitive) != 0)
        return false;
    return url.port(defaultPort(scheme)) == origin.port(defaultPort(scheme));
}

void BoundedAccountHttpClient::fail(const std::shared_ptr<Call>& call, std::exception_ptr error) {
    // A deadline, abort or cap breach that comes after the call has settled is ignored.
    if (call->settled)
        return;
    call->error = std::move(error);
    settle(call);
}

void BoundedAccountHttpClient::settle(const std::shared_ptr<Call>& call) {
    call->settled = true;
    m_environment.schedulerOrSystem().cancel(call->timer);
    if (call->abortSignal)
        call->abortSignal->unsubscribe(call->abortSubscription);
    // Drops the client's strong reference; the timer and signal callbacks then find nothing to
    // lock.
    m_active.erase(call);
    call->release();
    // The waiter resumes on a later turn of the event loop, never inside a signal of the reply:
    // it may destroy this client, and with it the network manager that owns the reply.
    QTimer::singleShot(0, appScope(), [done = call->done] { done->set(); });
}

QCoro::Task<AccountHttpResponse> BoundedAccountHttpClient::send(AccountHttpRequest request) {
    if (m_closed)
        throw AccountStateError("Account HTTP client is closed");
    if (m_trustedOrigin && !isWithinOrigin(request.url(), *m_trustedOrigin))
        throw AccountFormatError("Account endpoint is outside the trusted issuer");
    // A request goes through send only once. finalize runs after the policy checks, so a request
    // rejected by them stays unfinalized.
    if (request.isFinalized())
        throw AccountStateError("Account request was finalized before policy checks");
    request.finalize();

    auto call = std::make_shared<Call>();
    call->url = request.url();
    m_active.insert(call);
    Scheduler& scheduler = m_environment.schedulerOrSystem();
    const std::weak_ptr<Call> weak = call;
    const qint64 deadline = m_deadlineMs;
    // The lambda captures this but only a weak Call. close() in the destructor settles every
    // active call, which cancels its timer before the client goes.
    call->timer = scheduler.scheduleAfter(deadline, [this, weak, deadline] {
        if (auto c = weak.lock())
            fail(c, std::make_exception_ptr(
                        AccountTimeoutError("Account HTTP deadline exceeded", deadline)));
    });
    if (const auto& signal = request.abortSignal()) {
        call->abortSignal = signal;
        // An already triggered signal settles the call before any network work starts.
        if (signal->isTriggered()) {
            fail(call, abortedError(call->url));
        } else {
            call->abortSubscription = signal->subscribe([this, weak] {
                if (auto c = weak.lock())
                    fail(c, abortedError(c->url));
            });
        }
    }
    if (!call->settled)
        start(call, request);

    // Only the call is touched after the wait: the client may be gone by then.
    const auto done = call->done;
    co_await *done;
    if (call->error)
        std::rethrow_exception(call->error);
    co_return std::move(*call->response);
}

void BoundedAccountHttpClient::start(const std::shared_ptr<Call>& call,
                                     const AccountHttpRequest& request) {
    QNetworkRequest networkRequest(request.url());
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                                QNetworkRequest::AlwaysNetwork);
    // Nothing is taken from or written to the cache, and no cookies are loaded or saved
    // automatically.
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute,
                                QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute,
                                QNetworkRequest::Manual);
    // setRawHeader replaces a header of the same name, so among repeated names the last one wins,
    // and the Accept-Encoding below overrides any value the caller set.
    for (const auto& [name, value] : request.headers())
        networkRequest.setRawHeader(name, value);
    // The body is read as sent: asking for the identity encoding also keeps the platform client
    // from inflating a compressed body behind the byte cap.
    networkRequest.setRawHeader("Accept-Encoding", "identity");
    if (m_environment.tls)
        networkRequest.setSslConfiguration(*m_environment.tls);

    QNetworkReply* reply =
        m_network->sendCustomRequest(networkRequest, request.method(), request.body());
    call->reply = reply;
    // A context object per call: deleting it in release() cuts all three connections at once.
    call->connections = std::make_unique<QObject>();
    QObject* context = call->connections.get();
    const std::weak_ptr<Call> weak = call;
    const qint64 cap = m_maxResponseBytes;

    // An answer that declares more than cap bytes fails before any body is read. A missing or
    // smaller Content-Length leaves the check to the reads.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, context, [this, weak, cap] {
        auto c = weak.lock();
        if (!c || c->settled || !c->reply)
            return;
        const QVariant declared = c->reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > cap)
            fail(c, tooLargeError());
    });
    QObject::connect(reply, &QNetworkReply::readyRead, context, [this, weak, cap] {
        auto c = weak.lock();
        if (!c || c->settled || !c->reply)
            return;
        const QByteArray chunk = c->reply->readAll();
        // Example with cap 1000: 900 bytes held plus a 200-byte chunk make 1100, so the call fails
        // and the chunk is dropped; exactly 1000 passes.
        if (c->body.size() + chunk.size() > cap) {
            fail(c, tooLargeError());
            return;
        }
        c->body.append(chunk);
    });
    QObject::connect(reply, &QNetworkReply::finished, context, [this, weak, cap] {
        auto c = weak.lock();
        if (!c || c->settled || !c->reply)
            return;
        QNetworkReply* r = c->reply;
        // Whether an answer arrived is told by its status line, not by Qt's error code.
        const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid() || !isCompleteAnswer(r->error(), status.toInt())) {
            fail(c, transferError(r->error(), status.isValid()));
            return;
        }
        // A body in an encoding we did not ask for cannot be read; taking it for an empty or cut
        // answer would turn a broken transfer into a success.
        const QByteArray encoding = r->rawHeader("Content-Encoding").trimmed();
        if (!encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive) != 0) {
            fail(c, std::make_exception_ptr(AccountNetworkError(
                        "Account HTTP request failed: the response body could not be decoded")));
            return;
        }
        // Takes whatever arrived after the last readyRead; it goes under the same cap.
        const QByteArray rest = r->readAll();
        if (c->body.size() + rest.size() > cap) {
            fail(c, tooLargeError());
            return;
        }
        c->body.append(rest);
        AccountHttpResponse response;
        response.statusCode = status.toInt();
        response.reasonPhrase =
            r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        for (const auto& pair : r->rawHeaderPairs())
            response.headers.append(pair);
        response.body = std::move(c->body);
        // The count of bytes actually read, not the declared header.
        response.contentLength = response.body.size();
        response.url = r->url();
        const int code = response.statusCode;
        // Only these five codes count; 300 and 304 are returned as ordinary answers.
        response.isRedirect =
            code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
        // A missing Connection header compares unequal to "close", so it counts as persistent.
        response.persistentConnection =
            r->rawHeader("Connection").compare("close", Qt::CaseInsensitive) != 0;
        c->response = std::move(response);
        settle(c);
    });
}

void BoundedAccountHttpClient::close() {
    if (m_closed)
        return;
    m_closed = true;
    // Iterates a copy, because settle erases each call from m_active. After this, send throws the
    // closed-state error.
    const auto active = m_active;
    for (const auto& call : active)
        fail(call, abortedError(call->url));
}

}  // namespace vaylo
