// Texts of the app shell that more than one view shows.
#pragma once

#include <QString>

namespace vaylo {

// The hub's tagline; the about sheet repeats it under the product name.
inline const QString kAppTagline = QStringLiteral("Can't decide? Let fate take the wheel.");

}  // namespace vaylo
