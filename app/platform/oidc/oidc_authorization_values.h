// The values a browser sign-in passes between the OpenID Connect client and its platform: the
// authorization request the client prepared, and the authorization response the platform took
// back from the browser.
//
// Threading: plain values, any thread.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <map>
#include <optional>

namespace vaylo {

// What the authorization request hands the platform: its redirect URI, its state and the query
// parameters of the authorization URL, in order.
struct OidcAuthorizationRequest {
    QUrl redirectUri;
    QString state;
    QList<QPair<QString, QString>> parameters;

    // The endpoint with the parameters added to its query.
    QUrl authorizationUrl(const QUrl& endpoint) const;
};

// The parsed callback: its parameters and the redirect URI the token request must repeat.
struct OidcAuthorizationResponse {
    std::map<QString, QString> parameters;
    QString redirectUri;

    std::optional<QString> parameter(const QString& name) const;
};

}  // namespace vaylo
