// The game server's address and client key, validated once when the account runtime starts.
#pragma once

#include <QString>

namespace vaylo {

struct NakamaEndpoint {
    QString host;
    int port = 443;
    bool ssl = true;
    // The client key, sent as HTTP Basic user name on authentication requests; never logged.
    QString serverKey;

    // The scheme, host and port as an origin URL ("https://host:port").
    QString origin() const;

    // The built-in setting (app/config/account_build_settings.h).
    static NakamaEndpoint fromEnvironment();
    // Throws AccountFormatError with "Invalid Nakama endpoint", "Nakama endpoint must use
    // HTTP(S)", "Release Nakama endpoint must use HTTPS" or "Invalid Nakama client server key".
    static NakamaEndpoint parse(const QString& url, const QString& serverKey);
};

}  // namespace vaylo
