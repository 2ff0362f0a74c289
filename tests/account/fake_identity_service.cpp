/*
 * A fake OpenID identity provider for the account tests, built on FakeHttpsServer. The constructor
 * registers handlers for discovery, the JWKS, /authorize, /token, the game ticket endpoint and the
 * deletion page, and it installs the account RPCs on the FakeGameServer. /authorize stores a
 * one-use Grant under a random code. /token redeems the code, checks the PKCE verifier and returns
 * a signed ID token and an access token. That access token unlocks the ticket endpoint and the
 * account RPC. A BrowserStandIn drives /authorize and then calls the loopback redirect target over
 * raw HTTP, as a browser would.
 */
#include "tests/account/fake_identity_service.h"

#include "app/platform/strict_json.h"
#include "tests/account/test_certificate_authority.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/x509.h>

#include <stdexcept>

namespace vaylo::test {

namespace {

using Json = nlohmann::ordered_json;

// m_key is kept as void* in the header, and this casts it back to the OpenSSL key type.
EVP_PKEY* keyOf(void* key) {
    return static_cast<EVP_PKEY*>(key);
}

// This reads a big-number parameter as unsigned big-endian bytes with no leading zeros, which is
// the form JWK "n" and "e" use. It throws when the key lacks the parameter, and it frees the
// BIGNUM that OpenSSL allocated.
QByteArray bnParam(EVP_PKEY* key, const char* name) {
    BIGNUM* value = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &value) != 1)
        throw std::runtime_error("key parameter missing");
    QByteArray out(BN_num_bytes(value), '\0');
    BN_bn2bin(value, reinterpret_cast<unsigned char*>(out.data()));
    BN_free(value);
    return out;
}

std::string b64(const QByteArray& bytes) {
    return encodeBase64Url(bytes);
}

// The game payload is serialized to a string and nested as the "payload" field, so callers must
// parse JSON twice.
FakeResponse rpcReply(const Json& payload) {
    Json reply = Json::object();
    reply["payload"] = payload.dump();
    return FakeResponse::json(200, QByteArray::fromStdString(reply.dump()));
}

// Both "error" and "message" carry the same serialized object with "cause", inside a 403 with code
// 7.
FakeResponse rpcRefusal(const std::string& cause) {
    Json message = Json::object();
    message["cause"] = cause;
    message["detail"] = "refused by the fake";
    Json body = Json::object();
    body["error"] = message.dump();
    body["code"] = 7;
    body["message"] = message.dump();
    return FakeResponse::json(403, QByteArray::fromStdString(body.dump()));
}

// '+' becomes a space before percent-decoding, so an encoded "%2B" still decodes to '+'. When a
// name appears more than once, the last value wins.
std::map<std::string, std::string> formOf(const QByteArray& body) {
    std::map<std::string, std::string> out;
    for (const QByteArray& part : body.split('&')) {
        const qsizetype equals = part.indexOf('=');
        QByteArray name = part.left(equals);
        QByteArray value = part.mid(equals + 1);
        name.replace('+', ' ');
        value.replace('+', ' ');
        out[QByteArray::fromPercentEncoding(name).toStdString()] =
            QByteArray::fromPercentEncoding(value).toStdString();
    }
    return out;
}

}  // namespace

// RSA keys are 2048 bits and EC keys are on P-256. It throws when generation fails, so a
// constructed key always holds a live EVP_PKEY.
TestSigningKey::TestSigningKey(Kind kind, std::string kid)
    : m_kind(kind),
      m_kid(std::move(kid)),
      m_key(kind == Kind::rsa ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256")) {
    if (!m_key)
        throw std::runtime_error("test key generation failed");
}

TestSigningKey::~TestSigningKey() {
    EVP_PKEY_free(keyOf(m_key));
}

// For P-256 the public key is the 65-byte uncompressed point, a 0x04 byte followed by 32 bytes of
// X and 32 bytes of Y. The offsets 1 and 33 below split out X and Y.
Json TestSigningKey::publicJwk() const {
    Json jwk = Json::object();
    jwk["kid"] = m_kid;
    jwk["use"] = "sig";
    if (m_kind == Kind::rsa) {
        jwk["kty"] = "RSA";
        jwk["alg"] = "RS256";
        jwk["n"] = b64(bnParam(keyOf(m_key), OSSL_PKEY_PARAM_RSA_N));
        jwk["e"] = b64(bnParam(keyOf(m_key), OSSL_PKEY_PARAM_RSA_E));
    } else {
        jwk["kty"] = "EC";
        jwk["alg"] = "ES256";
        jwk["crv"] = "P-256";
        unsigned char point[65];
        size_t length = 0;
        EVP_PKEY_get_octet_string_param(keyOf(m_key), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point,
                                        &length);
        const QByteArray bytes(reinterpret_cast<const char*>(point), static_cast<int>(length));
        jwk["x"] = b64(bytes.mid(1, 32));
        jwk["y"] = b64(bytes.mid(33, 32));
    }
    return jwk;
}

QByteArray TestSigningKey::publicDer() const {
    unsigned char* der = nullptr;
    const int length = i2d_PUBKEY(keyOf(m_key), &der);
    QByteArray out(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    return out;
}

// The signing input is the base64url of the dumped header, a dot, and the base64url of the dumped
// payload. Any alg other than "none" or "HS256" is signed with SHA-256 and the key's own
// algorithm, whatever the header names.
std::string TestSigningKey::sign(const Json& header, const Json& payload) const {
    const std::string input = b64(QByteArray::fromStdString(header.dump())) + "." +
                              b64(QByteArray::fromStdString(payload.dump()));
    const std::string alg = header.value("alg", "");
    if (alg == "none")
        return input + ".";
    if (alg == "HS256") {
        const QByteArray secret = publicDer();
        unsigned char mac[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        HMAC(EVP_sha256(), secret.constData(), static_cast<int>(secret.size()),
             reinterpret_cast<const unsigned char*>(input.data()), input.size(), mac, &length);
        return input + "." + b64(QByteArray(reinterpret_cast<const char*>(mac), length));
    }
    // The first EVP_DigestSign call only sizes the buffer. The second fills it, and resize trims
    // it to the real length, because DER ECDSA signatures vary in size.
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, keyOf(m_key));
    size_t length = 0;
    EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char*>(input.data()),
                   input.size());
    QByteArray signature(static_cast<qsizetype>(length), '\0');
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(input.data()), input.size());
    EVP_MD_CTX_free(context);
    signature.resize(static_cast<qsizetype>(length));
    // JWS ES256 wants r and s as fixed 32-byte halves, 64 bytes in all, so the DER ECDSA-Sig is
    // converted. Padding keeps short values such as a 31-byte r aligned.
    if (m_kind == Kind::ec) {
        const auto* der = reinterpret_cast<const unsigned char*>(signature.constData());
        ECDSA_SIG* parsed = d2i_ECDSA_SIG(nullptr, &der, signature.size());
        QByteArray raw(64, '\0');
        BN_bn2binpad(ECDSA_SIG_get0_r(parsed), reinterpret_cast<unsigned char*>(raw.data()), 32);
        BN_bn2binpad(ECDSA_SIG_get0_s(parsed), reinterpret_cast<unsigned char*>(raw.data()) + 32,
                     32);
        ECDSA_SIG_free(parsed);
        signature = raw;
    }
    return input + "." + b64(signature);
}

// m_http is declared first, so the listener exists before the keys are generated and the routes
// are added.
FakeIdentityService::FakeIdentityService(std::function<qint64()> nowSecs, FakeGameServer& game,
                                         std::string clientId, quint16 port)
    : m_http(port),
      m_nowSecs(std::move(nowSecs)),
      m_game(game),
      m_clientId(std::move(clientId)),
      m_rsa(TestSigningKey::Kind::rsa, "rsa-1"),
      m_ec(TestSigningKey::Kind::ec, "ec-1") {
    m_http.route("GET", "/.well-known/openid-configuration",
                 [this](const FakeRequest&) { return discovery(); });
    m_http.route("GET", "/jwks", [this](const FakeRequest&) {
        Json keys = Json::object();
        keys["keys"] = Json::array({m_rsa.publicJwk(), m_ec.publicJwk()});
        return FakeResponse::json(200, QByteArray::fromStdString(keys.dump()));
    });
    m_http.route("GET", "/authorize", [this](const FakeRequest& r) { return authorize(r); });
    m_http.route("POST", "/token", [this](const FakeRequest& r) { return token(r); });
    m_http.route("POST", "/nakama/ticket", [this](const FakeRequest& r) { return ticket(r); });
    m_http.route("GET", "/account/delete",
                 [this](const FakeRequest& r) { return deletionPage(r); });
    installGameRpcs(game);
}

// Base64url without padding turns 24 bytes into 32 characters, 30 into 40, 32 into 43 and 36 into
// 48. Each value is also logged in m_secrets.
std::string FakeIdentityService::randomToken(int bytes) {
    QByteArray raw(bytes, '\0');
    for (char& c : raw)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    std::string text = encodeBase64Url(raw);
    m_secrets.push_back(text);
    return text;
}

// The edit runs last, so it can override or remove any field, including the issuer.
FakeResponse FakeIdentityService::discovery() {
    const std::string origin = issuer().toStdString();
    Json document = Json::object();
    document["issuer"] = origin;
    document["authorization_endpoint"] = origin + "/authorize";
    document["token_endpoint"] = origin + "/token";
    document["jwks_uri"] = origin + "/jwks";
    document["response_types_supported"] = Json::array({"code"});
    document["code_challenge_methods_supported"] = Json::array({"S256"});
    if (m_discoveryEdit)
        m_discoveryEdit(document);
    return FakeResponse::json(200, QByteArray::fromStdString(document.dump()));
}

// When any check fails, the answer is a plain 400 with no redirect. A valid code_challenge has 43
// characters because it is the unpadded base64url of a 32-byte SHA-256 digest.
FakeResponse FakeIdentityService::authorize(const FakeRequest& request) {
    const QUrlQuery query(QString::fromUtf8(request.query));
    auto item = [&](const char* name) {
        return query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded).toStdString();
    };
    if (item("client_id") != m_clientId || item("response_type") != "code" ||
        item("scope") != "openid" || item("code_challenge_method") != "S256" ||
        item("code_challenge").size() != 43 || item("state").empty() || item("nonce").empty() ||
        item("prompt") != "login")
        return FakeResponse::json(400, R"({"error":"invalid_request"})");
    QUrl location(QString::fromStdString(item("redirect_uri")));
    QUrlQuery back;
    if (m_decline) {
        back.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
    } else {
        // The Grant takes a copy of the subject and game user at authorization time, so a later
        // setAccount does not change a code that has already been issued.
        const std::string code = randomToken(24);
        m_codes[code] = Grant{item("code_challenge"), item("nonce"), item("redirect_uri"),
                              m_subject, m_gameUser};
        back.addQueryItem(QStringLiteral("code"), QString::fromStdString(code));
    }
    // The state is echoed on both the success and the decline redirect.
    back.addQueryItem(QStringLiteral("state"), QString::fromStdString(item("state")));
    if (m_callbackIssuer)
        back.addQueryItem(QStringLiteral("iss"), QString::fromStdString(*m_callbackIssuer));
    location.setQuery(back);
    FakeResponse response;
    response.status = 302;
    response.reason = "Found";
    response.headers.append(qMakePair(QByteArray("Location"), location.toEncoded()));
    return response;
}

// m_codes.find of an absent or empty code fails. The redirect_uri must equal the one stored with
// the grant.
FakeResponse FakeIdentityService::token(const FakeRequest& request) {
    auto form = formOf(request.body);
    const auto grant = m_codes.find(form["code"]);
    if (form["grant_type"] != "authorization_code" || grant == m_codes.end() ||
        form["client_id"] != m_clientId || form["redirect_uri"] != grant->second.redirectUri)
        return FakeResponse::json(400, R"({"error":"invalid_grant"})");
    const QByteArray verifier = QByteArray::fromStdString(form["code_verifier"]);
    // The verifier is logged as a secret before it is checked.
    m_secrets.push_back(verifier.toStdString());
    const std::string challenge =
        encodeBase64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256));
    const Grant issued = grant->second;
    // The code is erased before the challenge is compared, so a wrong verifier also burns the code
    // and a retry gets invalid_grant.
    m_codes.erase(grant);  // one use
    if (challenge != issued.challenge)
        return FakeResponse::json(400, R"({"error":"invalid_grant"})");
    const qint64 now = m_nowSecs();
    Json header = Json::object();
    header["alg"] = m_useEc ? "ES256" : "RS256";
    header["kid"] = m_useEc ? m_ec.kid() : m_rsa.kid();
    header["typ"] = "JWT";
    Json claims = Json::object();
    claims["iss"] = issuer().toStdString();
    claims["sub"] = issued.subject;
    claims["aud"] = m_clientId;
    claims["iat"] = now;
    claims["exp"] = now + 300;
    claims["nonce"] = issued.nonce;
    // When a hook is set, its return value is used as the token as it is, and the header and
    // claims it edited are not signed here.
    const std::string idToken = m_idTokenHook ? m_idTokenHook(header, claims)
                                              : (m_useEc ? m_ec : m_rsa).sign(header, claims);
    const std::string accessToken = randomToken(32);
    m_accessTokens[accessToken] = issued.gameUser;
    m_secrets.push_back(idToken);
    Json body = Json::object();
    body["access_token"] = accessToken;
    body["token_type"] = "Bearer";
    body["expires_in"] = 300;
    body["id_token"] = idToken;
    FakeResponse response = FakeResponse::json(200, QByteArray::fromStdString(body.dump()));
    response.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
    return response;
}

FakeResponse FakeIdentityService::ticket(const FakeRequest& request) {
    // A scripted response bypasses every check and issues no ticket.
    if (m_ticketResponse)
        return *m_ticketResponse;
    const QByteArray auth = request.header("authorization");
    // mid(7) drops "Bearer ". The prefix test below rejects headers that do not start with it, and
    // the body must match byte for byte.
    const auto user = m_accessTokens.find(auth.mid(7).toStdString());
    if (!auth.startsWith("Bearer ") || user == m_accessTokens.end() ||
        request.body != R"({"app_id":"vaylo"})")
        return FakeResponse::json(401, R"({"error":"invalid_token"})");
    const std::string ticket = randomToken(30);
    m_game.addTicket(ticket, user->second);
    Json body = Json::object();
    body["ticket"] = ticket;
    body["app_id"] = "vaylo";
    // The ticket lasts 60 seconds of the injected clock. For example, now=0 gives
    // "1970-01-01T00:01:00Z".
    body["expires_at"] = QDateTime::fromSecsSinceEpoch(m_nowSecs() + 60, Qt::UTC)
                             .toString(Qt::ISODate)
                             .toStdString();
    FakeResponse response = FakeResponse::json(201, QByteArray::fromStdString(body.dump()));
    response.reason = "Created";
    response.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
    return response;
}

FakeResponse FakeIdentityService::deletionPage(const FakeRequest& request) {
    const QUrlQuery query(QString::fromUtf8(request.query));
    const std::string key =
        query.queryItemValue(QStringLiteral("request"), QUrl::FullyDecoded).toStdString();
    // The user signs in on the page and deletes the account of the current subject.
    if (!key.empty())
        m_deletions[key] = m_gameUser;
    FakeResponse response;
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
    response.body = "<p>Deleted.</p>";
    return response;
}

void FakeIdentityService::installGameRpcs(FakeGameServer& game) {
    game.setRpcHandler("app_platform_account", [this](const std::string& user, const std::string&) {
        bool signedIn = false;
        for (const auto& [token, gameUser] : m_accessTokens)
            signedIn = signedIn || gameUser == user;
        if (!signedIn)
            return rpcRefusal("forbidden");
        Json reply = Json::object();
        reply["contract_version"] = 1;
        reply["app_id"] = "vaylo";
        reply["account_kind"] = "oidc";
        reply["recoverable"] = true;
        return rpcReply(reply);
    });
    game.setRpcHandler(
        "app_platform_prepare_guest_claim", [this](const std::string& user, const std::string&) {
            const std::string claim = randomToken(36);
            m_guestClaims[claim] = user;
            Json reply = Json::object();
            reply["claim_token"] = claim;
            reply["expires_at"] = QDateTime::fromSecsSinceEpoch(m_nowSecs() + 600, Qt::UTC)
                                      .toString(Qt::ISODate)
                                      .toStdString();
            return rpcReply(reply);
        });
    game.setRpcHandler(
        "app_platform_claim_guest", [this](const std::string&, const std::string& payload) {
            const Json body = Json::parse(payload);
            const std::string claim = body.value("claim_token", "");
            // Json::parse throws on a malformed payload. The claim token is not removed, so it can
            // be redeemed again, and each redemption appends the guest user.
            if (!m_guestClaims.count(claim) || body.value("idempotency_key", "").size() < 16)
                return rpcRefusal("forbidden");
            m_claimsRedeemed.push_back(m_guestClaims[claim]);
            Json reply = Json::object();
            reply["claimed"] = true;
            reply["duplicate"] = false;
            reply["merge_result_hash"] = std::string(64, 'a');
            return rpcReply(reply);
        });
    game.setRpcHandler("app_platform_complete_account_deletion",
                       [this](const std::string& user, const std::string& payload) {
                           const std::string key = Json::parse(payload).value("request", "");
                           // An unknown key is refused as identity_rejected, and a key confirmed
                           // for another game user is refused as identity_conflict.
                           const auto it = m_deletions.find(key);
                           if (it == m_deletions.end())
                               return rpcRefusal("identity_rejected");
                           if (it->second != user)
                               return rpcRefusal("identity_conflict");
                           Json reply = Json::object();
                           reply["deleted"] = true;
                           return rpcReply(reply);
                       });
}

// ---- The browser stand-in ----

QByteArray rawHttpExchange(quint16 port, const QByteArray& request, int timeoutMs) {
    // This is plain TCP without TLS, because the target is the client's loopback callback
    // listener.
    QTcpSocket socket;
    QByteArray answer;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] { socket.write(request); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] { answer += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    deadline.start(timeoutMs);
    // The loop ends on disconnect, on a socket error or at the deadline, whichever comes first.
    // The readAll that follows collects bytes that arrived together with the close.
    loop.exec();
    answer += socket.readAll();
    return answer;
}

int statusOf(const QByteArray& answer) {
    // The status is the second space-separated token of the first line. For example, "HTTP/1.1 200
    // OK" gives 200, and an empty answer gives 0.
    const QList<QByteArray> parts = answer.left(answer.indexOf('\r')).split(' ');
    return parts.size() >= 2 ? parts[1].toInt() : 0;
}

void BrowserStandIn::open(const QUrl& url) {
    m_opened.push_back(url);
    if (m_hold) {
        m_held.push_back(url);
        return;
    }
    // A zero-time single shot returns control to the caller before the blocking visit runs.
    QTimer::singleShot(0, [this, url] { visit(url); });
}

void BrowserStandIn::release(std::size_t index) {
    // at() throws for a bad index. The URL stays in m_held after release, so it can be released
    // again.
    const QUrl url = m_held.at(index);
    QTimer::singleShot(0, [this, url] { visit(url); });
}

void BrowserStandIn::visit(const QUrl& url) {
    BrowserVisit visit;
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setSslConfiguration(testAuthority().clientConfiguration());
    // Manual redirects let the 302 and its Location come back unfollowed, so the callback can be
    // called separately.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // This caps the wait at five seconds. A reply that never finished leaves authorizeStatus as 0.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    visit.authorizeStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl location = QUrl::fromEncoded(reply->rawHeader("Location"));
    reply->deleteLater();
    if (location.isValid() && location.host() == QStringLiteral("127.0.0.1")) {
        const QByteArray target = location.path(QUrl::FullyEncoded).toUtf8() + "?" +
                                  location.query(QUrl::FullyEncoded).toUtf8();
        const QByteArray answer = rawHttpExchange(
            static_cast<quint16>(location.port()),
            "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                QByteArray::number(location.port()) + "\r\nUser-Agent: stand-in\r\n\r\n");
        visit.callbackStatus = statusOf(answer);
        // The page is everything after the blank line that ends the head.
        visit.callbackPage = answer.mid(answer.indexOf("\r\n\r\n") + 4);
    }
    m_visits.push_back(visit);
}

}  // namespace vaylo::test
