#include "plugins/url_launcher/url_rules.h"

namespace vaylo::plugins {

bool isOpenableUrl(const QUrl& url) {
    const QString scheme = url.scheme();  // QUrl keeps schemes in lower case
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

std::optional<QUrl> urlArgument(const nlohmann::json& args) {
    const auto it = args.find("url");
    if (it == args.end() || !it->is_string())
        return std::nullopt;
    return QUrl(QString::fromStdString(it->get<std::string>()), QUrl::StrictMode);
}

}  // namespace vaylo::plugins
