// Compiled-in addresses of the product's web pages: the product site (share texts and the share
// card's footer), the legal pages opened from the legal links, and the maps web host whose search
// page the city scout opens for an accepted winner.
#pragma once

#include <QString>

namespace vaylo::site_links {

inline const QString kProductSite = QStringLiteral("https://vaylo.app");
inline const QString kPrivacyPolicy = QStringLiteral("https://vaylo.app/privacy");
inline const QString kTermsOfService = QStringLiteral("https://vaylo.app/terms");
inline const QString kMapsWebHost = QStringLiteral("www.google.com");

}  // namespace vaylo::site_links
