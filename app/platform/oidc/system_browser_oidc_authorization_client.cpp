/*
 * Runs one browser sign-in as a fixed chain inside runAttempt: fetch the discovery document, check
 * its issuer and endpoints, and fetch the key set. It then makes a fresh state, nonce and PKCE
 * pair, waits for the loopback listener's callback, exchanges the code at the token endpoint,
 * verifies the ID token and returns the access token. authorize() wraps that chain so the bounded
 * HTTP client is closed on every outcome and a cancelled wait gives no token. Each failed check
 * throws a protocol or configuration exception and ends the attempt at once.
 */
#include "app/platform/oidc/system_browser_oidc_authorization_client.h"

#include "app/platform/native_account_errors.h"
#include "app/platform/oidc/json_web_key_set.h"
#include "app/platform/strict_json.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/secure_random.h"

#include "toolkit/core/logger.h"
#include "toolkit/core/utf8.h"

#include <QCryptographicHash>

#include <cmath>

namespace vaylo {

namespace {

using Json = nlohmann::ordered_json;

// Thrown as a configuration error when discovery fails the issuer, origin or S256 checks, unlike
// the protocol errors for unavailable or malformed answers.
constexpr const char* kEndpointContract =
    "The identity provider does not satisfy the endpoint and S256 PKCE contract.";
// One text for every failed step from the callback through the first ID token checks, so the
// message does not reveal which check failed.
constexpr const char* kNoVerifiedSignIn =
    "The account response did not establish a verified sign-in.";

// The loggers a general OpenID Connect stack writes requests, codes and tokens to. Nothing of
// ours writes there, and nothing may.
void silenceCredentialBearingOidcLogs() {
    for (const char* name :
         {"OidcUserManager", "Oidc", "OidcUser", "OidcTokenEvents", "OidcDesktopPlatform"})
        Logger::setLevelFor(name, LogLevel::Off);
}

// Falls back to the scheme's default port when the URL names none, so an https URL without a port
// matches the same URL written with :443; other schemes keep -1 and match only another URL without
// a port.
int effectivePort(const QUrl& url) {
    return url.port(url.scheme() == QStringLiteral("https")  ? 443
                    : url.scheme() == QStringLiteral("http") ? 80
                                                             : -1);
}

// Gives back either an object or a null value: a body that fails strict parsing (malformed,
// duplicate names, too deep) and a body that parses to a non-object both become null.
Json parseObject(const AccountHttpResponse& response) {
    try {
        Json value =
            parseStrictJson(std::string_view(response.body.constData(), response.body.size()));
        if (value.is_object())
            return value;
    } catch (const StrictJsonError&) {
        // Not JSON: the caller treats the null like any answer without the members it needs.
    }
    return Json();
}

// An absent member, a non-string member and text that QUrl rejects in strict mode all give
// nullopt, so the caller's single check covers each case.
std::optional<QUrl> urlMember(const Json& document, const char* name) {
    const auto it = document.find(name);
    if (it == document.end() || !it->is_string())
        return std::nullopt;
    QUrl url(QString::fromStdString(it->get<std::string>()), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// Requires a finite number because an infinite expiry would otherwise pass every later-than-now
// test below.
bool isFiniteNumber(const Json& value) {
    return value.is_number() && std::isfinite(value.get<double>());
}

// Walks UTF-16 characters with QChar::isSpace, so Unicode spaces such as a no-break space are
// refused as well as ASCII blanks.
bool isWhiteSpaceFree(const std::string& text) {
    for (const QChar c : QString::fromStdString(text)) {
        if (c.isSpace())
            return false;
    }
    return true;
}

}  // namespace

SystemBrowserOidcAuthorizationClient::SystemBrowserOidcAuthorizationClient(
    AppPlatformAccountConfig settings, OidcClientEnvironment environment)
    : m_settings(std::move(settings)), m_environment(std::move(environment)) {
    // The loopback platform is built only for a desktop loopback redirect; for any other redirect
    // m_loopback stays null and runAttempt throws once discovery and key fetching are done.
    if (DesktopLoopbackOidcPlatform::isDesktopLoopbackRedirect(m_settings.redirectUri)) {
        DesktopLoopbackOidcPlatform::Options options;
        options.launcher = m_environment.launcher;
        options.bringToFront = m_environment.bringToFront;
        options.scheduler = m_environment.http.scheduler;
        m_loopback = std::make_unique<DesktopLoopbackOidcPlatform>(std::move(options));
    }
}

SystemBrowserOidcAuthorizationClient::~SystemBrowserOidcAuthorizationClient() = default;

// Without a loopback platform there is no browser wait to end, so this does nothing.
void SystemBrowserOidcAuthorizationClient::cancel() {
    if (m_loopback)
        m_loopback->cancel();
}

// Compares the scheme exactly, the host case-insensitively and the effective ports, and refuses
// relative URLs, empty hosts, user info, queries and fragments; the path is not compared, so any
// path on the issuer's origin passes.
bool SystemBrowserOidcAuthorizationClient::isExactIssuerOrigin(const QUrl& uri,
                                                               const QUrl& issuer) {
    return uri.isValid() && !uri.isRelative() && uri.scheme() == issuer.scheme() &&
           !uri.host().isEmpty() && uri.host().compare(issuer.host(), Qt::CaseInsensitive) == 0 &&
           effectivePort(uri) == effectivePort(issuer) && uri.userInfo().isEmpty() &&
           !uri.hasQuery() && !uri.hasFragment();
}

// Stricter than the first tier in runAttempt: every aud entry, not just one, must equal the
// client, a present azp must too, and the subject must be 1 to 255 bytes of printable ASCII
// without spaces.
bool SystemBrowserOidcAuthorizationClient::hasAdmittedNativeIdTokenClaims(const Json& claims,
                                                                          const QString& issuer,
                                                                          const QString& clientId,
                                                                          const QDateTime& now) {
    if (!claims.is_object() || issuer.isEmpty())
        return false;
    const std::string client = clientId.toStdString();
    const auto iss = claims.find("iss");
    if (iss == claims.end() || !iss->is_string() || iss->get<std::string>() != issuer.toStdString())
        return false;
    const auto sub = claims.find("sub");
    if (sub == claims.end() || !sub->is_string())
        return false;
    const std::string subject = sub->get<std::string>();
    if (subject.empty() || subject.size() > 255)
        return false;
    for (const char c : subject) {
        if (static_cast<unsigned char>(c) < 33 || static_cast<unsigned char>(c) > 126)
            return false;
    }
    const auto aud = claims.find("aud");
    if (aud == claims.end())
        return false;
    if (aud->is_string()) {
        if (aud->get<std::string>() != client)
            return false;
    } else if (aud->is_array()) {
        if (aud->empty())
            return false;
        for (const Json& entry : *aud) {
            if (!entry.is_string() || entry.get<std::string>() != client)
                return false;
        }
    } else {
        return false;
    }
    if (const auto azp = claims.find("azp"); azp != claims.end()) {
        if (!azp->is_string() || azp->get<std::string>() != client)
            return false;
    }
    const auto iat = claims.find("iat");
    const auto exp = claims.find("exp");
    if (iat == claims.end() || exp == claims.end() || !isFiniteNumber(*iat) ||
        !isFiniteNumber(*exp))
        return false;
    // Milliseconds become fractional seconds so they compare directly with the claims' numeric
    // seconds.
    const double nowSecs = static_cast<double>(now.toMSecsSinceEpoch()) / 1000.0;
    const double issuedAt = iat->get<double>();
    const double expires = exp->get<double>();
    // With a tolerance of 60 and now at 1000 s, an iat up to 1060 passes, and exp must exceed both
    // 940 and iat; a present nbf must be at most 1060 and below exp.
    if (issuedAt > nowSecs + kClockToleranceSecs || expires <= nowSecs - kClockToleranceSecs ||
        expires <= issuedAt)
        return false;
    if (const auto nbf = claims.find("nbf"); nbf != claims.end()) {
        if (!isFiniteNumber(*nbf))
            return false;
        const double notBefore = nbf->get<double>();
        if (notBefore > nowSecs + kClockToleranceSecs || notBefore >= expires)
            return false;
    }
    return true;
}

QCoro::Task<std::optional<std::string>> SystemBrowserOidcAuthorizationClient::authorize() {
    silenceCredentialBearingOidcLogs();
    BoundedAccountHttpClient http(kMaxResponseBytes, kDeadlineMs, m_settings.issuer,
                                  m_environment.http);
    // The failure is held instead of being thrown from the handler, so the HTTP client is closed
    // on every path before the exception leaves.
    std::exception_ptr failure;
    std::optional<std::string> token;
    try {
        token = co_await runAttempt(http);
    } catch (const DesktopOidcSignInCancelled&) {
        token.reset();
    } catch (...) {
        failure = std::current_exception();
    }
    http.close();
    if (failure)
        std::rethrow_exception(failure);
    co_return token;
}

QCoro::Task<std::optional<std::string>> SystemBrowserOidcAuthorizationClient::runAttempt(
    BoundedAccountHttpClient& http) {
    Clock& clock = m_environment.clock ? *m_environment.clock : Clock::system();
    SecureRandom& random = m_environment.random ? *m_environment.random : SecureRandom::system();
    const QUrl& issuer = m_settings.issuer;
    // This fully encoded text is the one spelling compared with the discovery issuer, the
    // callback's iss and the ID token's iss.
    const QString issuerText = issuer.toString(QUrl::FullyEncoded);

    // Discovery: the issuer's path followed by the well-known segments.
    QUrl discoveryUrl = issuer;
    QString path = issuer.path();
    // An issuer path of /realm becomes /realm/.well-known/openid-configuration, and an empty path
    // becomes /.well-known/openid-configuration.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    discoveryUrl.setPath(path + QStringLiteral(".well-known/openid-configuration"));
    AccountHttpRequest discoveryRequest("GET", discoveryUrl);
    discoveryRequest.setHeader("Accept", "application/json");
    const AccountHttpResponse discoveryResponse = co_await http.send(discoveryRequest);
    // Any status other than 200 ends the attempt before the body is read.
    if (discoveryResponse.statusCode != 200)
        throw NativeAccountProtocolException(
            "The identity provider discovery document is unavailable.");
    const Json discovery = parseObject(discoveryResponse);
    if (!discovery.is_object())
        throw NativeAccountProtocolException(
            "The identity provider discovery document is unavailable.");
    const auto issuerMember = discovery.find("issuer");
    const auto authorizationEndpoint = urlMember(discovery, "authorization_endpoint");
    const auto tokenEndpoint = urlMember(discovery, "token_endpoint");
    const auto jwksUri = urlMember(discovery, "jwks_uri");
    // Stays false when the member is absent or not an array; any string entry equal to S256 sets
    // it, and other entries are ignored.
    bool s256 = false;
    if (const auto methods = discovery.find("code_challenge_methods_supported");
        methods != discovery.end() && methods->is_array()) {
        for (const Json& method : *methods)
            s256 = s256 || (method.is_string() && method.get<std::string>() == "S256");
    }
    // The issuer is compared as exact text: a different spelling of the same address is
    // another issuer as far as ID tokens go.
    const bool sameIssuer = issuerMember != discovery.end() && issuerMember->is_string() &&
                            issuerMember->get<std::string>() == issuerText.toStdString();
    // All three endpoints must share the issuer's exact origin, and this runs before any key
    // request, so no request goes to a host that only the discovery document names.
    if (!sameIssuer || !authorizationEndpoint ||
        !isExactIssuerOrigin(*authorizationEndpoint, issuer) || !tokenEndpoint ||
        !isExactIssuerOrigin(*tokenEndpoint, issuer) || !jwksUri ||
        !isExactIssuerOrigin(*jwksUri, issuer) || !s256)
        throw NativeAccountConfigurationException(kEndpointContract);

    // The signing keys of this attempt, and no others.
    AccountHttpRequest keysRequest("GET", *jwksUri);
    keysRequest.setHeader("Accept", "application/json");
    const AccountHttpResponse keysResponse = co_await http.send(keysRequest);
    if (keysResponse.statusCode != 200)
        throw NativeAccountProtocolException("The identity provider signing keys are unavailable.");
    JsonWebKeySet keys;
    try {
        keys = JsonWebKeySet::parse(parseObject(keysResponse));
    } catch (const JwsVerificationError&) {
        throw NativeAccountProtocolException("The identity provider returned no signing keys.");
    }
    // An empty set fails the same way as a parse error, since no ID token could verify against it.
    if (keys.empty())
        throw NativeAccountProtocolException("The identity provider returned no signing keys.");

    // Checked after discovery and key fetching, so the provider checks and their errors come
    // first.
    if (!m_loopback)
        throw NativeAccountConfigurationException("Sign-in is not available right now.");

    // A fresh state, nonce and code verifier for this attempt only.
    const QString state = random.uuidV4();
    // The nonce is the hex SHA-256 of 32 random bytes (64 characters). The verifier is 32 random
    // bytes in unpadded base64url (43 characters), and the challenge is the same encoding of the
    // verifier's SHA-256 (also 43).
    const QString nonce = QString::fromLatin1(
        QCryptographicHash::hash(random.bytes(32), QCryptographicHash::Sha256).toHex());
    const QByteArray verifier = QByteArray::fromStdString(encodeBase64Url(random.bytes(32)));
    const QString challenge = QString::fromStdString(
        encodeBase64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)));
    // The authorization URL carries the configured redirect, fully encoded; the token request
    // later sends the redirect URI that the parsed response carries.
    const QString redirect = m_settings.redirectUri.toString(QUrl::FullyEncoded);
    OidcAuthorizationRequest request;
    request.redirectUri = m_settings.redirectUri;
    request.state = state;
    request.parameters = {
        {QStringLiteral("scope"), QStringLiteral("openid")},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("client_id"), m_settings.clientId},
        {QStringLiteral("redirect_uri"), redirect},
        {QStringLiteral("state"), state},
        {QStringLiteral("nonce"), nonce},
        {QStringLiteral("prompt"), QStringLiteral("login")},
        {QStringLiteral("code_challenge"), challenge},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
    };
    // If this wait ends in DesktopOidcSignInCancelled, authorize() returns no token rather than an
    // error.
    QCoro::Task<OidcAuthorizationResponse> waiting =
        m_loopback->getAuthorizationResponse(*authorizationEndpoint, request);
    const OidcAuthorizationResponse response = co_await waiting;

    // The state was checked by the listener; the issuer it names, when it names one, must be
    // ours (a response from another identity service cannot be mixed in).
    if (response.parameter(QStringLiteral("state")) != state)
        throw NativeAccountProtocolException(kNoVerifiedSignIn);
    if (const auto iss = response.parameter(QStringLiteral("iss")); iss && *iss != issuerText)
        throw NativeAccountProtocolException(kNoVerifiedSignIn);
    const auto code = response.parameter(QStringLiteral("code"));
    // A callback without a code fails here with the generic sign-in error.
    if (!code)
        throw NativeAccountProtocolException(kNoVerifiedSignIn);

    AccountHttpRequest tokenRequest("POST", *tokenEndpoint);
    tokenRequest.setHeader("Content-Type", "application/x-www-form-urlencoded");
    tokenRequest.setHeader("Accept", "application/json");
    // The no-store and no-cache headers ask caches along the way not to keep a request that
    // carries the code and verifier.
    tokenRequest.setHeader("Cache-Control", "no-store");
    tokenRequest.setHeader("Pragma", "no-cache");
    // The plain verifier sent here is the value whose hash went out as the challenge, which ties
    // this exchange to the authorization request.
    tokenRequest.setBody(encodeFormBody({
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code"), *code},
        {QStringLiteral("client_id"), m_settings.clientId},
        {QStringLiteral("code_verifier"), QString::fromLatin1(verifier)},
        {QStringLiteral("redirect_uri"), response.redirectUri},
    }));
    const AccountHttpResponse tokenResponse = co_await http.send(tokenRequest);
    const Json tokens = parseObject(tokenResponse);
    // A non-200 status and an unparseable or non-object body end as the same failed sign-in.
    if (tokenResponse.statusCode != 200 || !tokens.is_object())
        throw NativeAccountProtocolException(kNoVerifiedSignIn);
    const auto idToken = tokens.find("id_token");
    if (idToken == tokens.end() || !idToken->is_string())
        throw NativeAccountProtocolException(kNoVerifiedSignIn);

    // The ID token: signed by a key of this attempt's set, for this nonce, issuer and client.
    Json claims;
    try {
        // Only this attempt's key set is used, and any verification failure becomes the generic
        // sign-in error.
        claims = keys.verify(idToken->get<std::string>());
    } catch (const JwsVerificationError&) {
        throw NativeAccountProtocolException(kNoVerifiedSignIn);
    }
    const auto claimNonce = claims.find("nonce");
    const auto claimIssuer = claims.find("iss");
    const auto subject = claims.find("sub");
    const auto expiry = claims.find("exp");
    const double nowSecs = static_cast<double>(clock.nowUtc().toMSecsSinceEpoch()) / 1000.0;
    bool audienceHasClient = false;
    // Here the audience passes when aud is the client id, or an array that holds it among other
    // entries; the all-entries rule comes in the claim check below.
    if (const auto aud = claims.find("aud"); aud != claims.end()) {
        if (aud->is_string())
            audienceHasClient = aud->get<std::string>() == m_settings.clientId.toStdString();
        else if (aud->is_array())
            for (const Json& entry : *aud)
                audienceHasClient = audienceHasClient ||
                                    (entry.is_string() &&
                                     entry.get<std::string>() == m_settings.clientId.toStdString());
    }
    // First tier: the nonce must match this attempt and the issuer must match exactly; sub and iat
    // must be present, and exp may be no more than the tolerance in the past. The second tier then
    // checks types, ranges and time order.
    const bool libraryChecks =
        claimNonce != claims.end() && claimNonce->is_string() &&
        claimNonce->get<std::string>() == nonce.toStdString() && claimIssuer != claims.end() &&
        claimIssuer->is_string() && claimIssuer->get<std::string>() == issuerText.toStdString() &&
        audienceHasClient && subject != claims.end() && claims.contains("iat") &&
        expiry != claims.end() && isFiniteNumber(*expiry) &&
        expiry->get<double>() > nowSecs - kClockToleranceSecs;
    if (!libraryChecks)
        throw NativeAccountProtocolException(kNoVerifiedSignIn);
    if (!hasAdmittedNativeIdTokenClaims(claims, issuerText, m_settings.clientId, clock.nowUtc()))
        throw NativeAccountProtocolException(
            "The verified identity response has invalid account or time claims.");

    const auto access = tokens.find("access_token");
    if (access == tokens.end() || !access->is_string())
        throw NativeAccountProtocolException(
            "The identity provider returned an invalid access token.");
    const std::string accessToken = access->get<std::string>();
    const std::size_t length = utf8CodePoints(accessToken);
    // utf8CodePoints counts the length in code points, so 16 multibyte characters meet the lower
    // bound, and any white space refuses the token.
    if (length < 16 || length > 16384 || !isWhiteSpaceFree(accessToken))
        throw NativeAccountProtocolException(
            "The identity provider returned an invalid access token.");
    co_return accessToken;
}

}  // namespace vaylo
