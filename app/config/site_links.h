// Compiled-in addresses of the product's web pages: the product site (share texts and the share
// card's footer) and the legal pages opened from the legal links.
#pragma once

#include <QString>

namespace vaylo::site_links {

inline const QString kProductSite = QStringLiteral("https://vaylo.app");
inline const QString kPrivacyPolicy = QStringLiteral("https://vaylo.app/privacy");
inline const QString kTermsOfService = QStringLiteral("https://vaylo.app/terms");

}  // namespace vaylo::site_links
