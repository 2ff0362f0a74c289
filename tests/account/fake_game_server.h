// A fake of the game server's REST API for the operations the account layer uses: device and
// custom authentication, session refresh and logout, account read and delete, and RPCs. Tokens
// are compact JWTs with `uid`, `tid`, `exp` and `vrs` claims (unsigned: the device does not
// check signatures). Controls: per-route failure status, hanging routes, a subject swap on
// refresh, rejected access tokens, display names and RPC handlers; every request is logged.
#pragma once

#include "app/platform/nakama/nakama_endpoint.h"
#include "tests/account/fake_https_server.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace vaylo::test {

struct MintedSession {
    std::string token;
    std::string refreshToken;
};

class FakeGameServer {
public:
    using RpcHandler =
        std::function<FakeResponse(const std::string& userId, const std::string& payload)>;

    explicit FakeGameServer(std::function<qint64()> nowSecs,
                            QString serverKey = QStringLiteral("3f2c0e1f9a8b7d6c"),
                            quint16 port = 0);

    FakeHttpsServer& http() { return m_http; }
    NakamaEndpoint endpoint() const;
    const QString& serverKey() const { return m_serverKey; }

    // Access and refresh token lifetimes of new sessions, in seconds.
    void setLifetimes(qint64 accessSecs, qint64 refreshSecs);
    // Every request to `path` is answered with this failure (httpStatus, gRPC code, message).
    void failRoute(const QByteArray& path, int httpStatus, int code, const std::string& message);
    void hangRoute(const QByteArray& path);
    void clearRouteControls();
    // The next refreshes answer with a session of this user instead.
    void swapSubjectOnRefresh(std::optional<std::string> otherUserId) {
        m_swapSubject = std::move(otherUserId);
    }
    // Requests with this access token are answered "unauthenticated" (code 16).
    void rejectAccessToken(const std::string& token) { m_revoked.insert(token); }
    // The custom-authentication id `ticket` signs into `userId` with the identity "oidc".
    void addTicket(const std::string& ticket, const std::string& userId) {
        m_tickets[ticket] = userId;
    }
    void setDisplayName(const std::string& userId, const std::string& name) {
        m_names[userId] = name;
    }
    void setRpcHandler(const std::string& id, RpcHandler handler) {
        m_rpcs[id] = std::move(handler);
    }

    MintedSession mint(const std::string& userId, std::optional<std::string> identity,
                       const std::string& tid, qint64 accessExpSecs, qint64 refreshExpSecs);
    // A session of this server's usual lifetimes.
    MintedSession mint(const std::string& userId, std::optional<std::string> identity,
                       const std::string& tid = "tid-1");

    std::size_t count(const QByteArray& path) const { return m_http.requestsTo(path).size(); }
    // The user that a device id authenticated as, if any.
    std::optional<std::string> userOfDevice(const std::string& deviceId) const;
    const std::set<std::string>& revokedTokens() const { return m_revoked; }
    const std::vector<std::string>& deletedUsers() const { return m_deleted; }

private:
    FakeResponse control(const FakeRequest& request) const;
    std::optional<std::string> bearerUser(const FakeRequest& request) const;
    bool basicOk(const FakeRequest& request) const;
    FakeResponse sessionAnswer(const std::string& userId, std::optional<std::string> identity,
                               const std::string& tid);

    FakeHttpsServer m_http;
    std::function<qint64()> m_nowSecs;
    QString m_serverKey;
    qint64 m_accessSecs = 3600;
    qint64 m_refreshSecs = 7 * 24 * 3600;
    std::map<QByteArray, FakeResponse> m_controls;
    std::optional<std::string> m_swapSubject;
    std::set<std::string> m_revoked;
    std::map<std::string, std::string> m_devices;
    std::map<std::string, std::string> m_tickets;
    std::map<std::string, std::string> m_names;
    std::map<std::string, RpcHandler> m_rpcs;
    std::vector<std::string> m_deleted;
    int m_nextUser = 1;
    int m_nextTid = 100;
};

// An unsigned compact token around a payload.
std::string fakeJwt(const std::string& payloadJson);

}  // namespace vaylo::test
