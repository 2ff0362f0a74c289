#include "plugins/url_launcher/url_rules.h"

namespace vaylo::plugins {

bool isOpenableUrl(const QUrl& url) {
    const QString scheme = url.scheme();  // QUrl keeps schemes in lower case
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

}  // namespace vaylo::plugins
