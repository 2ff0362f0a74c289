/*
 * Validates the built-in game server URL and client key into a NakamaEndpoint. parse accepts only
 * a bare https origin, and origin() formats it back as text.
 */
#include "app/platform/nakama/nakama_endpoint.h"

#include "app/config/account_build_settings.h"
#include "app/config/account_errors.h"

#include <QUrl>

namespace vaylo {

QString NakamaEndpoint::origin() const {
    return QStringLiteral("%1://%2:%3")
        .arg(ssl ? QStringLiteral("https") : QStringLiteral("http"), host)
        .arg(port);
}

NakamaEndpoint NakamaEndpoint::fromEnvironment() {
    return parse(QString::fromUtf8(accountbuild::kNakamaUrl),
                 QString::fromUtf8(accountbuild::kNakamaServerKey));
}

NakamaEndpoint NakamaEndpoint::parse(const QString& text, const QString& serverKey) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        throw AccountFormatError("Invalid Nakama endpoint");
    if (url.scheme().isEmpty() || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        url.hasQuery() || url.hasFragment())
        throw AccountFormatError("Invalid Nakama endpoint");
    if (!url.path().isEmpty() && url.path() != QStringLiteral("/"))
        throw AccountFormatError("Invalid Nakama endpoint");
    const QString scheme = url.scheme();
    if (scheme != QStringLiteral("https") && scheme != QStringLiteral("http"))
        throw AccountFormatError("Nakama endpoint must use HTTP(S)");
    // Any scheme other than https ends here, so every endpoint returned has ssl set.
    if (scheme != QStringLiteral("https"))
        throw AccountFormatError("Release Nakama endpoint must use HTTPS");
    if (serverKey.contains(QLatin1Char('\r')) || serverKey.contains(QLatin1Char('\n')))
        throw AccountFormatError("Invalid Nakama client server key");
    NakamaEndpoint endpoint;
    endpoint.ssl = true;
    // Without an explicit port, the endpoint uses 443.
    endpoint.port = url.port(443);
    endpoint.host = url.host();
    endpoint.serverKey = serverKey;
    return endpoint;
}

}  // namespace vaylo
