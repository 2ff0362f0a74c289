#include "app/screens/adventure/adventure_maps.h"

#include "app/config/site_links.h"
#include "app/services/text_cut.h"

#include <QUrl>

namespace vaylo {

QString adventureMapsQuery(const QString& winner, const QString& destination) {
    // A place opened from the saved list has no destination: no dangling " in ".
    if (isBlankText(destination))
        return winner;
    return winner + QStringLiteral(" in ") + destination;
}

QString adventureMapsSearchUrl(const QString& query) {
    // Every character outside the unreserved set is escaped, so a blank becomes %20 and '&', '='
    // or '#' in a name cannot end the parameter.
    const QByteArray encoded = QUrl::toPercentEncoding(query);
    return QStringLiteral("https://") + site_links::kMapsWebHost +
           QStringLiteral("/maps/search/?api=1&query=") + QString::fromLatin1(encoded);
}

bool isTrustedMapsLink(const QString& link) {
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") &&
           url.host().compare(site_links::kMapsWebHost, Qt::CaseInsensitive) == 0 &&
           url.userInfo().isEmpty() && (url.port() == -1 || url.port() == 443);
}

QString adventureMapsAddress(const QString& winner, const QString& destination,
                             const QString& link) {
    if (isTrustedMapsLink(link))
        return link.trimmed();
    return adventureMapsSearchUrl(adventureMapsQuery(winner, destination));
}

}  // namespace vaylo
