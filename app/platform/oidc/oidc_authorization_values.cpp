#include "app/platform/oidc/oidc_authorization_values.h"

#include <QUrlQuery>

namespace vaylo {

QUrl OidcAuthorizationRequest::authorizationUrl(const QUrl& endpoint) const {
    QUrl url = endpoint;
    QUrlQuery query(endpoint);
    for (const auto& [name, value] : parameters)
        query.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(name)),
                           QString::fromUtf8(QUrl::toPercentEncoding(value)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

std::optional<QString> OidcAuthorizationResponse::parameter(const QString& name) const {
    const auto it = parameters.find(name);
    if (it == parameters.end())
        return std::nullopt;
    return it->second;
}

}  // namespace vaylo
