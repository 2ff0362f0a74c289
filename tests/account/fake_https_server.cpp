/*
 * A loopback HTTPS server for tests that routes each request to a scripted handler and logs it.
 * New TLS connections come in through onConnection, which keeps a byte buffer per socket.
 * onReadable adds to that buffer until a full head and its declared body are present, parses the
 * request, records it and picks the first route whose method and path match. answer then writes
 * the response with one of several delivery modes and closes the connection. Sockets have no Qt
 * parent and are deleted either when they disconnect or in the destructor.
 */
#include "tests/account/fake_https_server.h"

#include "tests/account/test_certificate_authority.h"

#include <QSslSocket>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace vaylo::test {

// Any status other than 200 gets the generic reason "Status". The Content-Type header is added
// here, and the Content-Length header is added later by answer.
FakeResponse FakeResponse::json(int status, QByteArray body) {
    FakeResponse response;
    response.status = status;
    response.reason = status == 200 ? "OK" : "Status";
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    response.body = std::move(body);
    return response;
}

// The TLS setup comes from the shared test authority, so only clients that trust that CA can
// connect. It listens only on the IPv4 loopback address and throws when the port cannot be bound.
FakeHttpsServer::FakeHttpsServer(quint16 port) {
    m_server.setSslConfiguration(testAuthority().serverConfiguration());
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this,
            &FakeHttpsServer::onConnection);
    if (!m_server.listen(QHostAddress::LocalHost, port))
        throw std::runtime_error("fake server cannot listen");
}

// Closing the server first stops new connections. Each socket is disconnected from this object
// before abort, so its disconnected lambda cannot run and call deleteLater on a socket that is
// deleted directly here.
FakeHttpsServer::~FakeHttpsServer() {
    m_server.close();
    const auto sockets = m_buffers.keys();
    for (QSslSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

QUrl FakeHttpsServer::origin() const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port()));
}

// The text is appended as it is, so pathAndQuery should start with "/", as in "/jwks".
QUrl FakeHttpsServer::url(const QString& pathAndQuery) const {
    return QUrl(origin().toString() + pathAndQuery);
}

void FakeHttpsServer::route(const QByteArray& method, const QByteArray& path, Handler handler) {
    // Exact routes go to the front, so a later route for the same method and path shadows an
    // earlier one. Prefix routes are appended, so they are always tried after every exact route.
    m_routes.insert(m_routes.begin(), Route{method, path, false, std::move(handler)});
}

void FakeHttpsServer::routePrefix(const QByteArray& method, const QByteArray& prefix,
                                  Handler handler) {
    m_routes.push_back(Route{method, prefix, true, std::move(handler)});
}

// The match is on the path alone, without the query, and requests keep the order in which they
// arrived.
std::vector<FakeRequest> FakeHttpsServer::requestsTo(const QByteArray& path) const {
    std::vector<FakeRequest> out;
    for (const auto& request : m_requests) {
        if (request.path == path)
            out.push_back(request);
    }
    return out;
}

void FakeHttpsServer::onConnection() {
    while (m_server.hasPendingConnections()) {
        auto* socket = static_cast<QSslSocket*>(m_server.nextPendingConnection());
        // Taking the socket out of the server's ownership makes m_buffers the sole record of live
        // sockets, and both delete paths depend on it.
        socket->setParent(nullptr);
        m_buffers.insert(socket, {});
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QSslSocket::disconnected, this, [this, socket] {
            // Deletion happens only while the socket is still tracked, so a socket is never
            // scheduled for deletion twice.
            if (m_buffers.remove(socket) > 0)
                socket->deleteLater();
        });
        // Bytes that arrived before the readyRead connection existed are handled now instead of
        // waiting for another signal.
        if (socket->bytesAvailable() > 0)
            onReadable(socket);
    }
}

// Parsing waits for the blank line after the head. For example, "GET /authorize?a=1 HTTP/1.1"
// gives method "GET", path "/authorize" and query "a=1". Header lines are split on '\n' and
// trimmed, which removes the '\r'.
void FakeHttpsServer::onReadable(QSslSocket* socket) {
    QByteArray& buffer = m_buffers[socket];
    buffer.append(socket->readAll());
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    FakeRequest request;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    const QByteArray target = start.value(1);
    const qsizetype question = target.indexOf('?');
    request.path = question < 0 ? target : target.left(question);
    request.query = question < 0 ? QByteArray() : target.mid(question + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    // When there is no Content-Length, the length is 0. Otherwise the call returns early until the
    // whole body is buffered, and the next readyRead tries again.
    const qsizetype length = request.header("content-length").toLongLong();
    if (buffer.size() < headEnd + 4 + length)
        return;
    request.body = buffer.mid(headEnd + 4, length);
    // The whole buffer is cleared, so a socket carries one request, which matches the "Connection:
    // close" answers.
    buffer.clear();
    m_requests.push_back(request);

    // This default 404 is sent only when no route matches both the method and the path.
    FakeResponse response = FakeResponse::json(404, R"({"code":5,"message":"Not found"})");
    for (const auto& route : m_routes) {
        const bool pathMatches =
            route.prefix ? request.path.startsWith(route.path) : request.path == route.path;
        if (route.method == request.method && pathMatches) {
            response = route.handler(request);
            break;
        }
    }
    answer(socket, response);
}

void FakeHttpsServer::answer(QSslSocket* socket, const FakeResponse& response) {
    // A hanging response writes nothing, and the socket stays open until the peer gives up or the
    // server is destroyed.
    if (response.hang)
        return;
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    if (response.declareLength)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    // The Content-Length that was already written promises a body that never follows. The
    // connection handle lives in a shared_ptr so that the lambda can disconnect itself once it has
    // counted the head a single time.
    if (response.hangAfterHead) {
        // Counted once the socket has handed the whole head to the network.
        auto out = std::make_shared<QMetaObject::Connection>();
        *out = connect(socket, &QSslSocket::encryptedBytesWritten, this, [this, socket, out] {
            if (socket->bytesToWrite() > 0 || socket->encryptedBytesToWrite() > 0)
                return;
            ++m_headsHeld;
            disconnect(*out);
        });
        return;
    }
    // Because disconnectFromHost flushes pending data before it closes, the client gets exactly
    // cutBodyAt bytes and then the end of the stream.
    if (response.cutBodyAt >= 0) {
        socket->write(response.body.left(response.cutBodyAt));
        socket->disconnectFromHost();
        return;
    }
    if (response.bodyChunkDelayMs <= 0) {
        socket->write(response.body);
        socket->disconnectFromHost();
        return;
    }
    // Slow body: one chunk now, the rest one by one on a timer owned by the socket.
    auto* timer = new QTimer(socket);
    auto offset = std::make_shared<qsizetype>(0);
    const QByteArray body = response.body;
    const int size = response.bodyChunkSize;
    auto sendNext = [socket, timer, offset, body, size] {
        if (*offset >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(body.mid(*offset, size));
        *offset += size;
    };
    connect(timer, &QTimer::timeout, socket, sendNext);
    sendNext();
    timer->start(response.bodyChunkDelayMs);
}

}  // namespace vaylo::test
