#include "app/platform/oidc/desktop_loopback_oidc_platform.h"

#include "app/platform/native_account_errors.h"
#include "app/platform/oidc/loopback_http.h"
#include "toolkit/base/one_shot_event.h"
#include "toolkit/base/scheduler.h"
#include "toolkit/base/timeout.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <list>
#include <set>

namespace vaylo {

namespace {

const QString kCallbackPath = QStringLiteral("/callback");

// Whether a request line (whole, or the start of one too long to read) is a GET on the callback
// path, which ends the attempt whatever else is wrong with the request.
bool isCallbackGet(const QByteArray& start) {
    return loopback_http::isGetOn(start, kCallbackPath.toUtf8());
}

}  // namespace

// Shared state of one sign-in attempt. Signal and timer lambdas hold only a weak_ptr to it, so
// they do nothing once the attempt is gone.
struct DesktopLoopbackOidcPlatform::Attempt : std::enable_shared_from_this<Attempt> {
    QUrl redirectUri;
    QString expectedState;
    Options options;
    // Set by stop after it has recorded either callback or error. Its isSet also marks whether an
    // outcome has already been recorded.
    OneShotEvent result;
    std::optional<QUrl> callback;
    // The raw query bytes of the accepted callback, which getAuthorizationResponse parses into the
    // response parameters.
    QByteArray callbackQuery;
    std::exception_ptr error;
    OneShotEvent stopped;
    // The whole-attempt time-out, cancelled by stop.
    Scheduler::TimerId timer = 0;
    std::unique_ptr<QTcpServer> server;
    std::unique_ptr<QObject> connections;  // parent of the accepted sockets
    std::map<QTcpSocket*, QByteArray> buffers;
    std::list<QTcpSocket*> acceptOrder;  // the unanswered connections, oldest first
    // Sockets that already received a page. The head time-out and stop skip them, leaving them to
    // respond's own cleanup.
    std::set<QTcpSocket*> answered;
    // Counts every connection taken from the server, including those aborted at the cap.
    int takenIn = 0;
    // Set as soon as a callback GET is judged. After that, every later request gets a bare 409.
    bool handled = false;

    Scheduler& scheduler() const {
        return options.scheduler ? *options.scheduler : Scheduler::system();
    }
    quint16 port() const { return static_cast<quint16>(redirectUri.port()); }

    void stop(std::exception_ptr reason, std::optional<QUrl> value = std::nullopt) {
        // The first stop wins. For example, once an accepted callback is recorded, the final
        // stop(DesktopOidcSignInCancelled) in getAuthorizationResponse leaves error null.
        if (!result.isSet()) {
            // A callback value takes precedence: the reason is ignored when a value is given, as
            // in stop(nullptr, callbackUri).
            if (value)
                callback = std::move(value);
            else
                error = std::move(reason);
        }
        scheduler().cancel(timer);
        // Release the port at once; the objects themselves go on a later turn, since this may
        // run inside one of their own signals.
        if (server) {
            server->close();
            // Disconnecting means no further newConnection or acceptError reaches the attempt
            // after it has stopped.
            QObject::disconnect(server.get(), nullptr, nullptr, nullptr);
            server.release()->deleteLater();
        }
        if (connections) {
            // Whoever is still connected asked too late: the attempt is over.
            for (QTcpSocket* socket : connections->findChildren<QTcpSocket*>()) {
                // Sockets that already got their page are skipped, so none is answered twice.
                if (!answered.count(socket) && socket->state() == QAbstractSocket::ConnectedState)
                    respond(socket, 409, QByteArray());
            }
            connections.release()->deleteLater();
        }
        // With the maps cleared, a later readyRead finds no buffer in onReadable and is ignored.
        buffers.clear();
        acceptOrder.clear();
        // Completed last: a waiter resumed here finds the attempt fully stopped.
        result.set();
        stopped.set();
    }

    void bind() {
        auto listener = std::make_unique<QTcpServer>();
        listener->setMaxPendingConnections(options.maxConnections);
        if (!listener->listen(QHostAddress(QHostAddress::LocalHost), port()))
            throw DesktopOidcCallbackException("Desktop sign-in could not open port " +
                                               std::to_string(port()) +
                                               ". Close the other sign-in and try again.");
        // connections is the context of these connections, so its deletion in stop also drops both
        // lambdas.
        connections = std::make_unique<QObject>();
        const std::weak_ptr<Attempt> weak = weak_from_this();
        QObject::connect(listener.get(), &QTcpServer::newConnection, connections.get(), [weak] {
            if (auto self = weak.lock())
                self->acceptPending();
        });
        QObject::connect(listener.get(), &QTcpServer::acceptError, connections.get(), [weak] {
            if (auto self = weak.lock())
                self->stop(std::make_exception_ptr(
                    DesktopOidcCallbackException("Desktop sign-in callback is unavailable.")));
        });
        server = std::move(listener);
    }

    void acceptPending() {
        while (server && server->hasPendingConnections()) {
            QTcpSocket* socket = server->nextPendingConnection();
            // Counted before the cap check, so aborted connections are included too.
            ++takenIn;
            // While parented here, a socket is deleted with connections when stop releases it;
            // respond reparents answered sockets first.
            socket->setParent(connections.get());
            // At the cap, a connection that has sent nothing makes room: idle connections (a
            // browser's spare ones, or a local program's) must not keep the callback out.
            if (static_cast<int>(buffers.size()) >= options.maxConnections && !dropOldestIdle()) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            buffers.emplace(socket, QByteArray());
            acceptOrder.push_back(socket);
            const std::weak_ptr<Attempt> weak = weak_from_this();
            const QPointer<QTcpSocket> guarded(socket);
            // The socket is the context, so these connections end when the socket is deleted.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [weak, socket] {
                if (auto self = weak.lock())
                    self->onReadable(socket);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [weak, socket] {
                if (auto self = weak.lock())
                    self->forget(socket);
                // The socket is deleted even when the attempt is already gone.
                socket->deleteLater();
            });
            // A client that has not sent its whole request head in time is dropped unanswered.
            scheduler().scheduleAfter(
                options.requestHeadTimeoutMs,
                [weak, guarded] {
                    auto self = weak.lock();
                    // The QPointer check covers a socket deleted before the time-out; answered
                    // sockets are left to respond's one-second cleanup.
                    if (!self || !guarded || self->answered.count(guarded.data()))
                        return;
                    self->forget(guarded.data());
                    guarded->abort();
                    guarded->deleteLater();
                },
                socket);
            // Bytes that arrived before readyRead was connected may not raise the signal again, so
            // they are read now.
            if (socket->bytesAvailable() > 0)
                onReadable(socket);
        }
    }

    void forget(QTcpSocket* socket) {
        buffers.erase(socket);
        // Removing the socket from acceptOrder too keeps dropOldestIdle from choosing a socket
        // that is no longer tracked.
        acceptOrder.remove(socket);
        answered.erase(socket);
    }

    bool dropOldestIdle() {
        for (QTcpSocket* socket : acceptOrder) {
            const auto it = buffers.find(socket);
            // Idle means nothing read into the buffer and nothing pending on the socket, so a
            // connection that has sent anything is never dropped to make room.
            if (it != buffers.end() && it->second.isEmpty() && socket->bytesAvailable() == 0) {
                forget(socket);
                socket->abort();
                socket->deleteLater();
                return true;
            }
        }
        return false;
    }

    void onReadable(QTcpSocket* socket) {
        const auto it = buffers.find(socket);
        if (it == buffers.end() || answered.count(socket))
            return;
        QByteArray& buffer = it->second;
        // Reading is capped so the buffer never exceeds kMaxHeadBytes + 4 bytes, which is room for
        // a head of the maximum size plus its blank-line terminator.
        buffer.append(socket->read(kMaxHeadBytes + 4 - buffer.size()));
        const qsizetype lineEnd = buffer.indexOf('\n');
        // With no newline yet, the whole buffer counts as the request line, so an overlong first
        // line is caught before it completes.
        const bool lineTooLong = (lineEnd < 0 ? buffer.size() : lineEnd) > kMaxRequestLineBytes;
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (lineTooLong || (headEnd < 0 && buffer.size() > kMaxHeadBytes)) {
            // Too long to read whole: a callback whose query is over the limit, or a head too
            // large for any browser.
            handle(socket, buffer, std::nullopt);
            return;
        }
        if (headEnd < 0)
            return;  // wait for the rest of the head
        // Anything after the blank line is ignored; a declared body is judged later from the
        // headers.
        const QByteArray head = buffer.left(headEnd);
        handle(socket, head, loopback_http::parseHead(head));
    }

    // Refuses a GET on the callback path: the browser gets the failure page and the attempt ends.
    void refuseCallback(QTcpSocket* socket) {
        handled = true;
        respond(socket, 400, loopback_http::pageOf(loopback_http::kFailurePage));
        stop(std::make_exception_ptr(
            DesktopOidcCallbackException("Desktop sign-in callback was refused. Try again.")));
    }

    void handle(QTcpSocket* socket, const QByteArray& start,
                const std::optional<loopback_http::RequestHead>& request) {
        // After a callback has been judged or the attempt has stopped, every request gets an empty
        // 409.
        if (handled || stopped.isSet()) {
            respond(socket, 409, QByteArray());
            return;
        }
        if (!request) {
            // An unreadable callback GET ends the attempt; any other unreadable request gets 400
            // and the attempt goes on.
            if (isCallbackGet(start))
                refuseCallback(socket);
            else
                respond(socket, 400, loopback_http::pageOf(loopback_http::kFailurePage));
            return;
        }
        // Other methods get 405 and do not end the attempt.
        if (request->method != "GET") {
            respond(socket, 405, loopback_http::pageOf(loopback_http::kFailurePage));
            return;
        }
        const QByteArray& target = request->target;
        const qsizetype question = target.indexOf('?');
        // For example, "/callback?code=x&state=y" gives path "/callback" and query
        // "code=x&state=y", while "/callback" gives an empty query.
        const QByteArray path = question < 0 ? target : target.left(question);
        const QByteArray query = question < 0 ? QByteArray() : target.mid(question + 1);
        if (path != kCallbackPath.toUtf8()) {
            respond(socket, 404, loopback_http::pageOf(loopback_http::kFailurePage));
            return;
        }
        // Any GET on the callback path ends the attempt, whatever its outcome: a stale tab or a
        // second attempt's redirect fails at once instead of leaving the user to the time-out.
        // (A local program could end a sign-in anyway, by holding the port.)
        handled = true;
        const bool hasFragment = query.contains('#');
        // Queries containing '#' or longer than kMaxQueryBytes are not parsed and are refused like
        // unparsable ones.
        const auto pairs = hasFragment || query.size() > kMaxQueryBytes
                               ? std::nullopt
                               : loopback_http::queryPairs(query);
        if (!pairs) {
            refuseCallback(socket);
            return;
        }
        std::map<QString, int> counts;
        std::map<QString, QString> values;
        // values keeps the last value of a repeated name; counts records repeats so duplicates can
        // be rejected below.
        for (const auto& [name, value] : *pairs) {
            ++counts[name];
            values[name] = value;
        }
        const auto state = values.find(QStringLiteral("state"));
        // state must appear exactly once and equal the expected value; "state=a&state=a" fails
        // even when a matches.
        const bool carriesState = state != values.end() &&
                                  counts.at(QStringLiteral("state")) == 1 &&
                                  state->second == expectedState;

        const QList<QByteArray> hosts = request->values("host");
        const QByteArray expectedHost = "127.0.0.1:" + QByteArray::number(port());
        const QList<QByteArray> lengths = request->values("content-length");
        // "Content-Length: 0" declares no body; any other length, one that is not plain digits,
        // and any Transfer-Encoding count as a body.
        bool declaresBody = !request->values("transfer-encoding").isEmpty();
        for (const QByteArray& length : lengths) {
            // "0" and "000" count as zero, while "", "00x" or "5" declare a body.
            const bool zero = !length.isEmpty() && std::all_of(length.begin(), length.end(),
                                                               [](char c) { return c == '0'; });
            if (!zero)
                declaresBody = true;
        }
        bool everyOnce = true;
        for (const auto& [name, count] : counts)
            everyOnce = everyOnce && count == 1;
        // Exactly one Host header is required; a repeated Host fails even if both copies match.
        const bool wellAddressed = hosts.size() == 1 && hosts[0] == expectedHost && !declaresBody;

        const auto code = values.find(QStringLiteral("code"));
        bool namesKnown = true;
        // Only code, state, iss and session_state are allowed in an accepted callback.
        for (const auto& [name, count] : counts) {
            namesKnown = namesKnown &&
                         (name == QStringLiteral("code") || name == QStringLiteral("state") ||
                          name == QStringLiteral("iss") || name == QStringLiteral("session_state"));
        }
        const bool accepted = wellAddressed && carriesState && everyOnce && namesKnown &&
                              code != values.end() && !code->second.isEmpty() &&
                              code->second.size() <= kMaxCodeLength;
        // A decline needs no code and error=access_denied, and other names such as an error
        // description may appear. The operator[] lookup may insert an empty value, but only after
        // counts was built.
        const bool declined = wellAddressed && carriesState && !accepted && everyOnce &&
                              code == values.end() &&
                              values[QStringLiteral("error")] == QStringLiteral("access_denied");
        if (accepted) {
            respond(socket, 200, loopback_http::pageOf(loopback_http::kSignedInPage));
            QUrl callbackUri = redirectUri;
            // The callback URI is the enrolled redirect URI with the received query, parsed
            // strictly.
            callbackUri.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
            callbackQuery = query;
            // The window is brought forward before stop resumes the waiter.
            if (options.bringToFront)
                options.bringToFront();
            stop(nullptr, callbackUri);
        } else if (declined) {
            respond(socket, 200, loopback_http::pageOf(loopback_http::kCancelledPage));
            stop(std::make_exception_ptr(DesktopOidcSignInCancelled()));
        } else {
            // Any other callback GET (wrong state or Host, a body, a repeated or unknown name, a
            // missing or overlong code, or another error) ends the attempt as refused.
            refuseCallback(socket);
        }
    }

    void respond(QTcpSocket* socket, int status, const QByteArray& body) {
        // The socket is marked first, so stop and the head time-out leave it alone.
        answered.insert(socket);
        socket->write(loopback_http::responseOf(status, body));
        // The socket outlives the attempt's own objects so the page still reaches the browser;
        // it goes after the peer has read it, or after one second at most.
        socket->setParent(nullptr);
        // Further bytes from this peer are ignored.
        QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        socket->disconnectFromHost();
        const QPointer<QTcpSocket> guarded(socket);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // This is the fallback if the peer never closes: the socket is aborted after one second.
        scheduler().scheduleAfter(1000, [guarded] {
            if (guarded) {
                guarded->abort();
                guarded->deleteLater();
            }
        });
        // The socket stops being tracked, but its answered entry stays so later checks still skip
        // it.
        buffers.erase(socket);
        acceptOrder.remove(socket);
    }
};

DesktopLoopbackOidcPlatform::DesktopLoopbackOidcPlatform(Options options)
    : m_options(std::move(options)) {}

int DesktopLoopbackOidcPlatform::connectionsTakenIn() const {
    // This returns 0 when no attempt is running, including after one finishes, since
    // getAuthorizationResponse clears m_current.
    return m_current ? m_current->takenIn : 0;
}

DesktopLoopbackOidcPlatform::~DesktopLoopbackOidcPlatform() {
    // Destroying the platform cancels a pending attempt, and its waiter fails with
    // DesktopOidcSignInCancelled.
    cancel();
}

bool DesktopLoopbackOidcPlatform::isDesktopLoopbackRedirect(const QUrl& uri) {
    const int port = uri.port();
    return uri.isValid() && uri.scheme() == QStringLiteral("http") &&
           uri.host() == QStringLiteral("127.0.0.1") && port >= 1024 && port <= 65535 &&
           uri.path() == kCallbackPath && uri.userInfo().isEmpty() && !uri.hasQuery() &&
           !uri.hasFragment();
}

void DesktopLoopbackOidcPlatform::cancel() {
    // m_current is cleared before stop, so a waiter resumed inside stop already sees that the
    // attempt is not current.
    if (auto attempt = std::exchange(m_current, nullptr))
        attempt->stop(std::make_exception_ptr(DesktopOidcSignInCancelled()));
}

namespace {

// Waits for the task unless the attempt stops first, which throws Stopped.
template <typename T>
QCoro::Task<> watchStop(std::shared_ptr<DesktopLoopbackOidcPlatform::Attempt> attempt,
                        std::shared_ptr<detail::RaceState<T>> state);

}  // namespace

QCoro::Task<OidcAuthorizationResponse> DesktopLoopbackOidcPlatform::getAuthorizationResponse(
    std::optional<QUrl> endpoint, OidcAuthorizationRequest request) {
    // An empty expected state is refused, since handle compares the callback's state against it.
    if (!endpoint || !endpoint->isValid() || request.state.isEmpty())
        throw DesktopOidcCallbackException(
            "The identity provider did not prepare a desktop sign-in.");
    if (!isDesktopLoopbackRedirect(request.redirectUri))
        throw DesktopOidcCallbackException(
            "Desktop sign-in redirect is not the enrolled loopback callback.");
    // Any earlier attempt ends here, and its waiter rethrows the DesktopOidcSignInCancelled
    // recorded by stop.
    cancel();

    auto attempt = std::make_shared<Attempt>();
    attempt->redirectUri = request.redirectUri;
    attempt->expectedState = request.state;
    attempt->options = m_options;
    const std::weak_ptr<Attempt> weak = attempt;
    // The overall time-out starts before binding and launching, so it also covers a browser that
    // is slow to open.
    attempt->timer = attempt->scheduler().scheduleAfter(m_options.attemptTimeoutMs, [weak] {
        if (auto self = weak.lock())
            self->stop(std::make_exception_ptr(
                DesktopOidcCallbackException("Desktop sign-in timed out. Try again.")));
    });
    m_current = attempt;

    std::exception_ptr failure;
    try {
        attempt->bind();
        const QUrl url = request.authorizationUrl(*endpoint);
        // The launch, bounded by the browser time-out, feeds a race state. If it has not settled
        // yet, watchStop lets the attempt's stopping settle it first.
        auto state = std::make_shared<detail::RaceState<bool>>();
        QCoro::Task<bool> launch =
            withTimeout(attempt->scheduler(), m_options.browserTimeoutMs, m_options.launcher(url));
        detail::feedRace(std::move(launch), state);
        if (!state->settled.isSet()) {
            watchStop<bool>(attempt, state);
            co_await state->settled;
        }
        if (!state->timedOut) {  // timedOut here means the attempt stopped first
            bool opened = false;
            try {
                if (state->error)
                    std::rethrow_exception(state->error);
                opened = state->value.value_or(false);
            } catch (...) {
                opened = false;  // a launcher that fails did not open it: refused just below
            }
            // If the attempt already stopped (callback, time-out or cancel), its own outcome
            // decides instead of the launch failure.
            if (!opened && !attempt->stopped.isSet())
                throw DesktopOidcCallbackException("The sign-in browser did not open.");
        }
        // This waits for stop, whichever path ends the attempt.
        co_await attempt->result;
    } catch (...) {
        failure = std::current_exception();
    }
    // This stop releases the port and sockets on every path. It overwrites no outcome already
    // recorded, and when the body failed first, failure still takes priority.
    attempt->stop(std::make_exception_ptr(DesktopOidcSignInCancelled()));
    // It resets only if no newer attempt has replaced this one meanwhile.
    if (m_current == attempt)
        m_current.reset();
    // The attempt's own error, such as a refusal, time-out or decline, is used when the body
    // itself finished without throwing.
    if (!failure && attempt->error)
        failure = attempt->error;
    if (failure)
        std::rethrow_exception(failure);

    OidcAuthorizationResponse response;
    response.redirectUri = request.redirectUri.toString();
    // This re-parses the same query that handle accepted, where each name appeared once; value_or
    // covers a parse that yields nothing.
    const auto pairs = loopback_http::queryPairs(attempt->callbackQuery);
    for (const auto& [name, value] : pairs.value_or(QList<QPair<QString, QString>>{}))
        response.parameters[name] = value;
    co_return response;
}

namespace {

// Resolves the race for the launch: if the attempt stops while the launch is still pending, it
// marks timedOut and settles the race, and a launch that settled first is left as it is.
template <typename T>
QCoro::Task<> watchStop(std::shared_ptr<DesktopLoopbackOidcPlatform::Attempt> attempt,
                        std::shared_ptr<detail::RaceState<T>> state) {
    co_await attempt->stopped;
    if (state->settled.isSet())
        co_return;
    state->timedOut = true;
    state->settled.set();
}

}  // namespace

}  // namespace vaylo
