// Where and how the player account signs in: the identity service's issuer, the public client
// identifier, this build's redirect URI, the game-server ticket endpoint and the account-deletion
// page. Compiled into the build and validated once when the account runtime starts.
#pragma once

#include "app/config/brindle_distribution_profile.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace vaylo {

class AppPlatformAccountConfig {
public:
    QUrl issuer;
    QString clientId;
    QUrl redirectUri;
    QUrl ticketEndpoint;
    QUrl deletionPage;

    // None when the build carries no issuer and no client id (no sign-in; the guest session
    // still runs). Throws AccountFormatError("Incomplete account build configuration") when only
    // one of them is given, else the format errors of parse().
    static std::optional<AppPlatformAccountConfig> fromEnvironment();
    // The same decision over given settings.
    static std::optional<AppPlatformAccountConfig> fromSettings(const QString& issuer,
                                                                const QString& clientId,
                                                                const QString& redirect);
    // Validates the compiled-in settings with the given redirect text.
    static AppPlatformAccountConfig parse(const QString& redirect);
    // Validates the five texts; throws AccountFormatError naming the first faulty one.
    static AppPlatformAccountConfig parseSettings(const QString& issuer, const QString& clientId,
                                                  const QString& redirect,
                                                  const QString& ticketEndpoint,
                                                  const QString& deletionPage);

    static QString redirectUriFor(BrindleDistributionProfile profile);
    // The issuer's origin followed by `path` (the derived ticket endpoint and deletion page).
    static QString originPath(const QString& issuer, const QString& path);
};

}  // namespace vaylo
