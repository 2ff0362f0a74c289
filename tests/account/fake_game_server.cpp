/*
 * Implements FakeGameServer: the constructor registers handlers on the owned FakeHttpsServer for
 * device and custom authentication, session refresh, logout, account read and delete, and prefixed
 * RPCs. Each handler first asks control() for a failure or hang set by the test. It then checks
 * credentials, Basic with the server key for authentication and refresh and a Bearer access token
 * elsewhere, before reading a strictly parsed JSON body. Sessions are minted as unsigned compact
 * tokens whose payload holds tid, uid, usn, an optional vrs.identity and exp. Refresh and
 * bearerUser read these payloads back, judging expiry by the injected clock and revocation by
 * m_revoked.
 */
#include "tests/account/fake_game_server.h"

#include "app/platform/nakama/nakama_session.h"
#include "app/platform/strict_json.h"

#include <nlohmann/json.hpp>

namespace vaylo::test {

namespace {

using Json = nlohmann::ordered_json;

// The message appears twice in the body, under both "error" and "message", next to the numeric
// code.
FakeResponse failure(int status, int code, const std::string& message) {
    Json body = Json::object();
    body["error"] = message;
    body["code"] = code;
    body["message"] = message;
    return FakeResponse::json(status, QByteArray::fromStdString(body.dump()));
}

// Any parse failure becomes nullopt, so handlers answer 400 rather than letting the exception
// escape the route.
std::optional<Json> parseBody(const QByteArray& body) {
    try {
        return parseStrictJson(std::string_view(body.constData(), body.size()));
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

// The counter is static, so it is shared by every server in the process; two tokens with the same
// payload still differ in their third segment.
std::string fakeJwt(const std::string& payloadJson) {
    static int serial = 0;
    return encodeBase64Url(R"({"alg":"HS256","typ":"JWT"})") + "." +
           encodeBase64Url(QByteArray::fromStdString(payloadJson)) + "." +
           encodeBase64Url("signature-" + QByteArray::number(++serial));
}

FakeGameServer::FakeGameServer(std::function<qint64()> nowSecs, QString serverKey, quint16 port)
    : m_http(port), m_nowSecs(std::move(nowSecs)), m_serverKey(std::move(serverKey)) {
    // An unknown device id gets the next user, user-1, user-2 and so on; a known id signs in again
    // as its first user. A vars.identity string is carried into the token.
    m_http.route("POST", "/v2/account/authenticate/device", [this](const FakeRequest& r) {
        if (auto c = control(r); c.status != 0)
            return c;
        if (!basicOk(r))
            return failure(401, 16, "Server key invalid");
        const auto body = parseBody(r.body);
        if (!body || !body->is_object() || !body->contains("id") || !(*body)["id"].is_string())
            return failure(400, 3, "Device ID is required.");
        const std::string id = (*body)["id"].get<std::string>();
        auto it = m_devices.find(id);
        if (it == m_devices.end())
            it = m_devices.emplace(id, "user-" + std::to_string(m_nextUser++)).first;
        std::optional<std::string> identity;
        if (body->contains("vars") && (*body)["vars"].contains("identity"))
            identity = (*body)["vars"]["identity"].get<std::string>();
        // Each sign-in gets a fresh token id, counting up from tid-100.
        return sessionAnswer(it->second, identity, "tid-" + std::to_string(m_nextTid++));
    });
    m_http.route("POST", "/v2/account/authenticate/custom", [this](const FakeRequest& r) {
        if (auto c = control(r); c.status != 0)
            return c;
        if (!basicOk(r))
            return failure(401, 16, "Server key invalid");
        const auto body = parseBody(r.body);
        if (!body || !body->is_object() || !(*body)["id"].is_string())
            return failure(400, 3, "Custom ID is required.");
        // Only ids registered with addTicket sign in, and the session always carries the identity
        // "oidc".
        const auto it = m_tickets.find((*body)["id"].get<std::string>());
        if (it == m_tickets.end())
            return failure(401, 16, "Ticket invalid");
        return sessionAnswer(it->second, std::string("oidc"), "tid-" + std::to_string(m_nextTid++));
    });
    m_http.route("POST", "/v2/account/session/refresh", [this](const FakeRequest& r) {
        if (auto c = control(r); c.status != 0)
            return c;
        if (!basicOk(r))
            return failure(401, 16, "Server key invalid");
        const auto body = parseBody(r.body);
        if (!body || !body->is_object() || !(*body)["token"].is_string())
            return failure(400, 3, "Refresh token is required.");
        const std::string refresh = (*body)["token"].get<std::string>();
        Json payload;
        try {
            payload = decodeTokenPayload(refresh);
        } catch (...) {
            return failure(401, 16, "Refresh token invalid or expired.");
        }
        // exp is compared with a strict "<", so a token whose exp equals the current second is
        // still accepted.
        if (m_revoked.count(refresh) || payload["exp"].get<qint64>() < m_nowSecs())
            return failure(401, 16, "Refresh token invalid or expired.");
        std::optional<std::string> identity;
        if (payload.contains("vrs") && payload["vrs"].is_object() &&
            payload["vrs"].contains("identity"))
            identity = payload["vrs"]["identity"].get<std::string>();
        // When a swap subject is set, it replaces uid while the token id of the refreshed token is
        // kept.
        const std::string user = m_swapSubject.value_or(payload["uid"].get<std::string>());
        return sessionAnswer(user, identity, payload["tid"].get<std::string>());
    });
    m_http.route("POST", "/v2/session/logout", [this](const FakeRequest& r) {
        if (auto c = control(r); c.status != 0)
            return c;
        if (!bearerUser(r))
            return failure(401, 16, "Auth token invalid");
        // The body is optional; any string "token" or "refresh_token" in it is revoked, so later
        // bearer checks and refreshes with that string fail.
        if (const auto body = parseBody(r.body); body && body->is_object()) {
            for (const char* key : {"token", "refresh_token"}) {
                if (body->contains(key) && (*body)[key].is_string())
                    m_revoked.insert((*body)[key].get<std::string>());
            }
        }
        return FakeResponse::json(200, "{}");
    });
    m_http.route("GET", "/v2/account", [this](const FakeRequest& r) {
        if (auto c = control(r); c.status != 0)
            return c;
        const auto user = bearerUser(r);
        if (!user)
            return failure(401, 16, "Auth token invalid");
        Json body = Json::object();
        body["user"] = Json::object();
        body["user"]["id"] = *user;
        body["user"]["username"] = "player";
        // display_name is present only for users given a name through setDisplayName.
        if (const auto it = m_names.find(*user); it != m_names.end())
            body["user"]["display_name"] = it->second;
        return FakeResponse::json(200, QByteArray::fromStdString(body.dump()));
    });
    m_http.route("DELETE", "/v2/account", [this](const FakeRequest& r) {
        if (auto c = control(r); c.status != 0)
            return c;
        const auto user = bearerUser(r);
        if (!user)
            return failure(401, 16, "Auth token invalid");
        m_deleted.push_back(*user);
        return FakeResponse::json(200, "{}");
    });
    // Any POST path under /v2/rpc/ lands here.
    m_http.routePrefix("POST", "/v2/rpc/", [this](const FakeRequest& r) {
        if (auto c = control(r); c.status != 0)
            return c;
        const auto user = bearerUser(r);
        if (!user)
            return failure(401, 16, "Auth token invalid");
        const auto body = parseBody(r.body);
        if (!body || !body->is_string())
            return failure(400, 3, "RPC body must be a JSON string");
        // mid(8) drops the 8 characters of "/v2/rpc/", leaving the RPC id.
        const std::string id = r.path.mid(8).toStdString();
        const std::string payload = body->get<std::string>();
        // A registered handler answers the RPC; otherwise the reply echoes the id and payload
        // back.
        if (const auto it = m_rpcs.find(id); it != m_rpcs.end())
            return it->second(*user, payload);
        Json reply = Json::object();
        reply["id"] = id;
        reply["payload"] = payload;
        return FakeResponse::json(200, QByteArray::fromStdString(reply.dump()));
    });
}

NakamaEndpoint FakeGameServer::endpoint() const {
    NakamaEndpoint endpoint;
    endpoint.host = QStringLiteral("127.0.0.1");
    endpoint.port = m_http.port();
    endpoint.ssl = true;
    endpoint.serverKey = m_serverKey;
    return endpoint;
}

void FakeGameServer::setLifetimes(qint64 accessSecs, qint64 refreshSecs) {
    m_accessSecs = accessSecs;
    m_refreshSecs = refreshSecs;
}

// Replaces any earlier control for the same path.
void FakeGameServer::failRoute(const QByteArray& path, int httpStatus, int code,
                               const std::string& message) {
    m_controls[path] = failure(httpStatus, code, message);
}

void FakeGameServer::hangRoute(const QByteArray& path) {
    FakeResponse response;
    response.hang = true;
    m_controls[path] = response;
}

void FakeGameServer::clearRouteControls() {
    m_controls.clear();
}

// A status of 0 means no control applies. A key ending in '/' also matches every path under it;
// keys are checked in map order and the first match wins.
FakeResponse FakeGameServer::control(const FakeRequest& request) const {
    for (const auto& [path, response] : m_controls) {
        if (request.path == path || (path.endsWith('/') && request.path.startsWith(path)))
            return response;
    }
    FakeResponse none;
    none.status = 0;
    return none;
}

bool FakeGameServer::basicOk(const FakeRequest& request) const {
    // Expects the server key as the user name with an empty password, that is "key:" in base64.
    return request.header("authorization") == "Basic " + (m_serverKey.toUtf8() + ':').toBase64();
}

// mid(7) drops "Bearer ". Revoked tokens are refused before decoding, and a token that fails to
// decode or lacks exp or uid also gives nullopt.
std::optional<std::string> FakeGameServer::bearerUser(const FakeRequest& request) const {
    const QByteArray header = request.header("authorization");
    if (!header.startsWith("Bearer "))
        return std::nullopt;
    const std::string token = header.mid(7).toStdString();
    if (m_revoked.count(token))
        return std::nullopt;
    try {
        const auto payload = decodeTokenPayload(token);
        if (payload["exp"].get<qint64>() < m_nowSecs())
            return std::nullopt;
        return payload["uid"].get<std::string>();
    } catch (...) {
        return std::nullopt;
    }
}

// The refresh token is a copy of the access payload that differs only in exp.
MintedSession FakeGameServer::mint(const std::string& userId, std::optional<std::string> identity,
                                   const std::string& tid, qint64 accessExpSecs,
                                   qint64 refreshExpSecs) {
    Json access = Json::object();
    access["tid"] = tid;
    access["uid"] = userId;
    access["usn"] = "player";
    if (identity) {
        access["vrs"] = Json::object();
        access["vrs"]["identity"] = *identity;
    }
    access["exp"] = accessExpSecs;
    Json refresh = access;
    refresh["exp"] = refreshExpSecs;
    return MintedSession{fakeJwt(access.dump()), fakeJwt(refresh.dump())};
}

// Expiry times count from the injected clock's now, using the lifetimes from setLifetimes (by
// default 3600 s and one week).
MintedSession FakeGameServer::mint(const std::string& userId, std::optional<std::string> identity,
                                   const std::string& tid) {
    const qint64 now = m_nowSecs();
    return mint(userId, std::move(identity), tid, now + m_accessSecs, now + m_refreshSecs);
}

FakeResponse FakeGameServer::sessionAnswer(const std::string& userId,
                                           std::optional<std::string> identity,
                                           const std::string& tid) {
    // created is always false.
    const MintedSession minted = mint(userId, std::move(identity), tid);
    Json body = Json::object();
    body["created"] = false;
    body["token"] = minted.token;
    body["refresh_token"] = minted.refreshToken;
    return FakeResponse::json(200, QByteArray::fromStdString(body.dump()));
}

std::optional<std::string> FakeGameServer::userOfDevice(const std::string& deviceId) const {
    const auto it = m_devices.find(deviceId);
    if (it == m_devices.end())
        return std::nullopt;
    return it->second;
}

}  // namespace vaylo::test
