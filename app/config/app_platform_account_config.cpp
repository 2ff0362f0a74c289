/*
 * Checks the compiled-in sign-in settings and turns them into an AppPlatformAccountConfig. Each
 * text is parsed strictly into a ParsedUri, then tested by one predicate per role: issuer, client
 * id, redirect, ticket endpoint and deletion page. The last two are never configured directly;
 * originPath builds them from the issuer's origin, so they pass only if the issuer itself is
 * usable. fromSettings decides whether sign-in exists at all, and parseSettings runs the checks in
 * a fixed order, throwing AccountFormatError at the first failure.
 */
#include "app/config/app_platform_account_config.h"

#include "app/config/account_build_settings.h"
#include "app/config/account_errors.h"

#include <QRegularExpression>

namespace vaylo {

namespace {

// Measured on the text as given, not on QUrl's normalised form, so a 2049-character text fails
// even when it parses.
constexpr qsizetype kMaxUriLength = 2048;
// This path is required for the ticket endpoint and forbidden for the deletion page, so the two
// derived addresses can never be the same page.
const QString kTicketPath = QStringLiteral("/nakama/ticket");

// Keeps the given text next to its parse so that clean() can apply the length limit to the text
// itself.
struct ParsedUri {
    QString text;
    QUrl url;
};

// Parsed, absolute, without user information, query or fragment, at most 2048 characters.
bool clean(const ParsedUri& uri) {
    // No host rule is applied here; each caller adds its own, because a custom-scheme redirect has
    // no host.
    return uri.url.isValid() && !uri.url.scheme().isEmpty() && uri.url.userInfo().isEmpty() &&
           !uri.url.hasQuery() && !uri.url.hasFragment() && uri.text.size() <= kMaxUriLength;
}

int effectivePort(const QUrl& url) {
    return url.port(url.scheme() == QStringLiteral("https")  ? 443
                    : url.scheme() == QStringLiteral("http") ? 80
                                                             : -1);
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           effectivePort(a) == effectivePort(b);
}

bool isLoopback(const QString& host) {
    const QString lower = host.toLower();
    return lower == QStringLiteral("localhost") || lower == QStringLiteral("127.0.0.1") ||
           lower == QStringLiteral("::1");
}

bool validIssuer(const ParsedUri& issuer) {
    return clean(issuer) && issuer.url.scheme() == QStringLiteral("https") &&
           !issuer.url.host().isEmpty();
}

// Rejects leading or trailing whitespace and any whitespace, C0 control character or DEL anywhere
// in the id.
bool validClientId(const QString& clientId) {
    if (clientId != clientId.trimmed())
        return false;
    for (const QChar c : clientId) {
        if (c.isSpace() || c.unicode() <= 0x1F || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

// An https redirect needs a host, an http redirect must point at a loopback host, and any other
// scheme counts as an app scheme and must match the pattern below.
bool validRedirect(const ParsedUri& redirect) {
    if (!clean(redirect))
        return false;
    const QString scheme = redirect.url.scheme();
    if (scheme == QStringLiteral("https"))
        return !redirect.url.host().isEmpty();
    if (scheme == QStringLiteral("http"))
        return !redirect.url.host().isEmpty() && isLoopback(redirect.url.host());
    // A lower-case letter followed by 1 to 63 characters from lower-case letters, digits, '+', '.'
    // and '-': "myapp" passes, while the single letter "x" fails. Static, so the pattern is
    // compiled only once.
    static const QRegularExpression custom(QStringLiteral("^[a-z][a-z0-9+.-]{1,63}$"));
    return custom.match(scheme).hasMatch();
}

// Besides being https with a host, the endpoint must sit at exactly kTicketPath on the issuer's
// own origin.
bool validTicketEndpoint(const ParsedUri& ticket, const QUrl& issuer) {
    return clean(ticket) && ticket.url.scheme() == QStringLiteral("https") &&
           !ticket.url.host().isEmpty() && ticket.url.path() == kTicketPath &&
           sameOrigin(ticket.url, issuer);
}

// A path longer than one character excludes both an empty path and the bare "/" root.
bool validDeletionPage(const ParsedUri& page, const QUrl& issuer) {
    const QString path = page.url.path();
    return clean(page) && page.url.scheme() == QStringLiteral("https") &&
           !page.url.host().isEmpty() && path.size() > 1 && path != kTicketPath &&
           sameOrigin(page.url, issuer);
}

// StrictMode makes QUrl report malformed text as invalid instead of silently repairing it, which
// clean() then rejects.
ParsedUri parsed(const QString& text) {
    return ParsedUri{text, QUrl(text, QUrl::StrictMode)};
}

}  // namespace

QString AppPlatformAccountConfig::originPath(const QString& issuer, const QString& path) {
    const QUrl url(issuer, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return QString();
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                        QUrl::RemoveUserInfo)
               .toString() +
           path;
}

// The loopback callback is chosen only when both conditions hold: the desktop self-distributed
// profile and a Windows, Linux or macOS build. Every other combination gets the app-scheme
// redirect.
QString AppPlatformAccountConfig::redirectUriFor(BrindleDistributionProfile profile) {
#if defined(Q_OS_WIN) || defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
    const bool desktop = true;
#else
    const bool desktop = false;
#endif
    if (profile == BrindleDistributionProfile::desktopSelfDistributed && desktop)
        return QStringLiteral("http://127.0.0.1:17545/callback");
    return QStringLiteral("com.brindlesoftware.vaylo:/oauthredirect");
}

// Uses the compiled-in issuer and client id, with the redirect chosen by this build's distribution
// profile.
std::optional<AppPlatformAccountConfig> AppPlatformAccountConfig::fromEnvironment() {
    return fromSettings(QString::fromUtf8(accountbuild::kOidcIssuer),
                        QString::fromUtf8(accountbuild::kOidcClientId),
                        redirectUriFor(kBrindleDistributionProfile));
}

std::optional<AppPlatformAccountConfig> AppPlatformAccountConfig::fromSettings(
    const QString& issuer, const QString& clientId, const QString& redirect) {
    // The redirect, ticket endpoint and deletion page are always derived, so only the issuer and
    // the client id say whether this build offers sign-in.
    if (issuer.isEmpty() && clientId.isEmpty())
        return std::nullopt;
    // Exactly one of the two being set is treated as a broken build, not as a build without
    // sign-in.
    if (issuer.isEmpty() || clientId.isEmpty())
        throw AccountFormatError("Incomplete account build configuration");
    return parseSettings(issuer, clientId, redirect, originPath(issuer, kTicketPath),
                         originPath(issuer, QStringLiteral("/account/delete")));
}

// No emptiness decision is made here: an empty compiled-in issuer fails at once as "Invalid OIDC
// issuer".
AppPlatformAccountConfig AppPlatformAccountConfig::parse(const QString& redirect) {
    const QString issuer = QString::fromUtf8(accountbuild::kOidcIssuer);
    return parseSettings(issuer, QString::fromUtf8(accountbuild::kOidcClientId), redirect,
                         originPath(issuer, kTicketPath),
                         originPath(issuer, QStringLiteral("/account/delete")));
}

// All five texts are parsed first, then checked in a fixed order (issuer, client id, redirect,
// ticket endpoint, deletion page). The two origin checks depend on the issuer having passed first.
AppPlatformAccountConfig AppPlatformAccountConfig::parseSettings(const QString& issuerText,
                                                                 const QString& clientId,
                                                                 const QString& redirectText,
                                                                 const QString& ticketText,
                                                                 const QString& deletionText) {
    const ParsedUri issuer = parsed(issuerText);
    const ParsedUri redirect = parsed(redirectText);
    const ParsedUri ticket = parsed(ticketText);
    const ParsedUri deletion = parsed(deletionText);
    if (!validIssuer(issuer))
        throw AccountFormatError("Invalid OIDC issuer");
    if (!validClientId(clientId))
        throw AccountFormatError("Invalid OIDC public client identifier");
    if (!validRedirect(redirect))
        throw AccountFormatError("Invalid OIDC redirect URI");
    if (!validTicketEndpoint(ticket, issuer.url))
        throw AccountFormatError("Invalid OIDC Nakama ticket endpoint");
    if (!validDeletionPage(deletion, issuer.url))
        throw AccountFormatError(
            "Invalid account deletion page: it must be an exact page on the identity service "
            "origin");
    // The config is built only after every check has passed, so a returned value never holds a
    // field that failed.
    AppPlatformAccountConfig config;
    config.issuer = issuer.url;
    config.clientId = clientId;
    config.redirectUri = redirect.url;
    config.ticketEndpoint = ticket.url;
    config.deletionPage = deletion.url;
    return config;
}

}  // namespace vaylo
