/*
 * Talks to the game server's REST API for the account layer. Each public call builds an
 * AccountHttpRequest for one path and sends it through send(), which opens a fresh
 * BoundedAccountHttpClient limited to the endpoint's origin; throwIfNakamaFailure then runs before
 * the body is read. Authentication calls share authenticate(), which adds Basic credentials and
 * turns the answer into a session through sessionFromAnswer. Session calls carry the access token
 * as a bearer token. Failures become NakamaResponseError, with a code taken from the JSON body or,
 * failing that, from the HTTP status.
 */
#include "app/platform/nakama/nakama_client.h"

#include "app/platform/strict_json.h"

#include <QUrlQuery>

namespace vaylo {

namespace {

// The gRPC code that the gateway maps to an HTTP status, for answers without a readable body.
int codeForHttpStatus(int status) {
    switch (status) {
        case 400:
            return 3;
        case 401:
            return 16;
        case 403:
            return 7;
        case 404:
            return 5;
        case 409:
            return 6;
        case 429:
            return 8;
        case 501:
            return 12;
        case 503:
            return 14;
        case 504:
            return 4;
        default:
            // Statuses not listed map by class: 502 gives 13 and 418 gives 2.
            return status >= 500 ? 13 : 2;
    }
}

NakamaSessionPtr sessionFromAnswer(const QByteArray& body) {
    try {
        const auto value = parseStrictJson(std::string_view(body.constData(), body.size()));
        if (!value.is_object())
            throw AccountFormatError(kInvalidNakamaSession);
        const auto token = value.find("token");
        const auto refresh = value.find("refresh_token");
        if (token == value.end() || !token->is_string() || refresh == value.end() ||
            !refresh->is_string())
            throw AccountFormatError(kInvalidNakamaSession);
        auto session = restoreNakamaSession(token->get<std::string>(), refresh->get<std::string>());
        // restoreNakamaSession returns null when either token is empty. A null session, or one
        // without a user id, is refused.
        if (!session || session->userId.empty())
            throw AccountFormatError(kInvalidNakamaSession);
        return session;
    } catch (const std::exception&) {
        // Every failure inside, including the AccountFormatError thrown above and any from
        // restoreNakamaSession, is replaced by one fixed message, so no token text or parser
        // detail leaves this function.
        throw AccountFormatError(kInvalidNakamaSession);
    }
}

QByteArray jsonBody(const nlohmann::ordered_json& value) {
    return QByteArray::fromStdString(dumpJson(value));
}

}  // namespace

NakamaResponseError::NakamaResponseError(int code, int httpStatus, std::string message)
    : AccountError("Nakama request failed with code " + std::to_string(code)),
      m_code(code),
      m_httpStatus(httpStatus),
      m_message(std::move(message)) {}

void throwIfNakamaFailure(const AccountHttpResponse& response) {
    // Any 2xx status is success and the body is not inspected.
    if (response.statusCode >= 200 && response.statusCode < 300)
        return;
    int code = codeForHttpStatus(response.statusCode);
    std::string message;
    try {
        const auto value =
            parseStrictJson(std::string_view(response.body.constData(), response.body.size()));
        if (value.is_object()) {
            const auto c = value.find("code");
            // A body's integer "code" overrides the one derived from the status. A non-integer
            // code or a non-object body keeps the status-derived code and leaves the message
            // empty.
            if (c != value.end() && c->is_number_integer())
                code = c->get<int>();
            const auto m = value.find("message");
            if (m != value.end() && m->is_string())
                message = m->get<std::string>();
        }
    } catch (const StrictJsonError&) {
        // Keep the code of the status.
    }
    throw NakamaResponseError(code, response.statusCode, std::move(message));
}

NakamaClient::NakamaClient(NakamaEndpoint endpoint, AccountHttpEnvironment environment)
    : m_endpoint(std::move(endpoint)), m_environment(std::move(environment)) {}

QUrl NakamaClient::url(const QString& path) const {
    QUrl url;
    url.setScheme(m_endpoint.ssl ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(m_endpoint.host);
    url.setPort(m_endpoint.port);
    url.setPath(path);
    return url;
}

QCoro::Task<AccountHttpResponse> NakamaClient::send(AccountHttpRequest request, qint64 cap,
                                                    qint64 deadlineMs) {
    // Each send gets its own client whose trusted origin is the endpoint URL with an empty path,
    // so the request's scheme, host and port must match the endpoint. The client is closed once
    // the response arrives, or by its destructor if send throws.
    BoundedAccountHttpClient http(cap, deadlineMs, url(QString()), m_environment);
    AccountHttpResponse response = co_await http.send(std::move(request));
    http.close();
    co_return response;
}

QCoro::Task<NakamaSessionPtr> NakamaClient::authenticate(QString path, nlohmann::ordered_json body,
                                                         qint64 deadlineMs) {
    // The query is split off and set separately, so a "?create=true" suffix becomes the URL's
    // query rather than part of the path given to setPath.
    const qsizetype question = path.indexOf(QLatin1Char('?'));
    QUrl target = url(question < 0 ? path : path.left(question));
    if (question >= 0)
        target.setQuery(path.mid(question + 1));
    AccountHttpRequest request("POST", target);
    // The server key is the Basic user name with an empty password: key "k" is sent as the base64
    // of "k:".
    const QByteArray basic = (m_endpoint.serverKey.toUtf8() + ':').toBase64();
    request.setHeader("Authorization", "Basic " + basic);
    request.setHeader("Content-Type", "application/json");
    request.setHeader("Accept", "application/json");
    request.setBody(jsonBody(body));
    const auto response = co_await send(request, kMaxSessionResponseBytes, deadlineMs);
    throwIfNakamaFailure(response);
    co_return sessionFromAnswer(response.body);
}

QCoro::Task<NakamaSessionPtr> NakamaClient::authenticateDevice(
    std::string id, bool create, std::map<std::string, std::string> vars, qint64 deadlineMs) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["id"] = id;
    // vars is added only when non-empty, and its keys come out in std::map order.
    if (!vars.empty()) {
        body["vars"] = nlohmann::ordered_json::object();
        for (const auto& [key, value] : vars)
            body["vars"][key] = value;
    }
    QString path = QStringLiteral("/v2/account/authenticate/device");
    path += create ? QStringLiteral("?create=true") : QStringLiteral("?create=false");
    co_return co_await authenticate(path, std::move(body), deadlineMs);
}

QCoro::Task<NakamaSessionPtr> NakamaClient::authenticateCustom(std::string id, bool create,
                                                               qint64 deadlineMs) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["id"] = id;
    QString path = QStringLiteral("/v2/account/authenticate/custom");
    path += create ? QStringLiteral("?create=true") : QStringLiteral("?create=false");
    co_return co_await authenticate(path, std::move(body), deadlineMs);
}

QCoro::Task<NakamaSessionPtr> NakamaClient::sessionRefresh(NakamaSessionPtr session,
                                                           qint64 deadlineMs) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    // The refresh token goes under "token"; a session without one sends an empty string.
    body["token"] = session->refreshToken.value_or(std::string());
    co_return co_await authenticate(QStringLiteral("/v2/account/session/refresh"), std::move(body),
                                    deadlineMs);
}

QCoro::Task<> NakamaClient::sessionLogout(NakamaSessionPtr session, qint64 deadlineMs) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["token"] = session->token;
    body["refresh_token"] = session->refreshToken.value_or(std::string());
    AccountHttpRequest request("POST", url(QStringLiteral("/v2/session/logout")));
    // Logout authenticates with the access token and sends both tokens in the body. Once the
    // status is 2xx, the answer body is ignored.
    request.setHeader("Authorization", "Bearer " + QByteArray::fromStdString(session->token));
    request.setHeader("Content-Type", "application/json");
    request.setBody(jsonBody(body));
    const auto response = co_await send(request, kMaxSessionResponseBytes, deadlineMs);
    throwIfNakamaFailure(response);
}

QCoro::Task<nlohmann::ordered_json> NakamaClient::getAccount(NakamaSessionPtr session,
                                                             qint64 deadlineMs) {
    AccountHttpRequest request("GET", url(QStringLiteral("/v2/account")));
    request.setHeader("Authorization", "Bearer " + QByteArray::fromStdString(session->token));
    request.setHeader("Accept", "application/json");
    const auto response = co_await send(request, kMaxSessionResponseBytes, deadlineMs);
    throwIfNakamaFailure(response);
    nlohmann::ordered_json value;
    try {
        value = parseStrictJson(std::string_view(response.body.constData(), response.body.size()));
    } catch (const StrictJsonError&) {
        throw AccountFormatError("Nakama returned an invalid account");
    }
    // A 2xx answer whose body is not a JSON object is a format error, not an empty account.
    if (!value.is_object())
        throw AccountFormatError("Nakama returned an invalid account");
    co_return value;
}

QCoro::Task<std::optional<std::string>> NakamaClient::rpc(NakamaSessionPtr session, std::string id,
                                                          std::string body, qint64 deadlineMs) {
    AccountHttpRequest request("POST",
                               url(QStringLiteral("/v2/rpc/") + QString::fromStdString(id)));
    request.setHeader("Authorization", "Bearer " + QByteArray::fromStdString(session->token));
    request.setHeader("Content-Type", "application/json");
    request.setHeader("Accept", "application/json");
    // The body is sent verbatim, so the caller supplies the JSON text. The larger
    // kMaxRpcResponseBytes cap applies to this reply.
    request.setBody(QByteArray::fromStdString(body));
    const auto response = co_await send(request, kMaxRpcResponseBytes, deadlineMs);
    throwIfNakamaFailure(response);
    nlohmann::ordered_json value;
    try {
        value = parseStrictJson(std::string_view(response.body.constData(), response.body.size()));
    } catch (const StrictJsonError&) {
        // Unlike getAccount, an unreadable reply, a non-object, or a missing or non-string
        // "payload" all give an empty result rather than an error.
        co_return std::optional<std::string>{};
    }
    if (!value.is_object())
        co_return std::optional<std::string>{};
    const auto payload = value.find("payload");
    if (payload == value.end() || !payload->is_string())
        co_return std::optional<std::string>{};
    co_return payload->get<std::string>();
}

}  // namespace vaylo
