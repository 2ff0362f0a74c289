// A small HTTPS/1.1 server on 127.0.0.1 for tests: routes by method and path, answers with a
// scripted response (normal, hanging, head-then-slow body, no declared length) and logs every
// request. Every answer closes its connection.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslServer>
#include <QUrl>

#include <functional>
#include <vector>

class QSslSocket;

namespace vaylo::test {

struct FakeRequest {
    QByteArray method;
    QByteArray path;
    QByteArray query;
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

struct FakeResponse {
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool declareLength = true;
    bool hang = false;           // never answer
    bool hangAfterHead = false;  // send the head (with the declared length), never the body
    int bodyChunkDelayMs = 0;    // > 0: the body goes out in chunks, this far apart
    int bodyChunkSize = 1024;
    qsizetype cutBodyAt = -1;  // >= 0: only this much of the (declared) body, then close

    static FakeResponse json(int status, QByteArray body);
};

class FakeHttpsServer : public QObject {
public:
    using Handler = std::function<FakeResponse(const FakeRequest&)>;

    // port 0: any free port.
    explicit FakeHttpsServer(quint16 port = 0);
    ~FakeHttpsServer() override;

    quint16 port() const { return m_server.serverPort(); }
    QUrl origin() const;
    QUrl url(const QString& pathAndQuery) const;

    void route(const QByteArray& method, const QByteArray& path, Handler handler);
    // Handlers for paths under a prefix (checked after exact routes).
    void routePrefix(const QByteArray& method, const QByteArray& prefix, Handler handler);

    const std::vector<FakeRequest>& requests() const { return m_requests; }
    std::vector<FakeRequest> requestsTo(const QByteArray& path) const;
    void clearRequests() { m_requests.clear(); }
    // How many heads of responses that hold back their body have gone out.
    int headsHeld() const { return m_headsHeld; }

private:
    struct Route {
        QByteArray method;
        QByteArray path;
        bool prefix;
        Handler handler;
    };
    void onConnection();
    void onReadable(QSslSocket* socket);
    void answer(QSslSocket* socket, const FakeResponse& response);

    QSslServer m_server;
    std::vector<Route> m_routes;
    std::vector<FakeRequest> m_requests;
    QMap<QSslSocket*, QByteArray> m_buffers;
    int m_headsHeld = 0;
};

}  // namespace vaylo::test
