// The sign-in plug-in, on the channel "vaylo/oidc": opens the identity service's authorization
// page in the system browser for a loopback sign-in.
//
// Call: authorize {url} -> true when the browser took the address. The address must pass the URL
// launcher's rules and, since it carries a sign-in request, use https; anything else is refused
// with false and never reaches the desktop.
//
// Threading: UI thread only.
#pragma once

#include <QObject>
#include <QUrl>

#include "toolkit/core/method_codec.h"

#include <functional>
#include <span>

namespace vaylo::plugins {

class OidcPlugin : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void(const MethodBytes& reply)>;
    using Opener = std::function<bool(const QUrl&)>;

    // opener empty: QDesktopServices::openUrl.
    explicit OidcPlugin(Opener opener = {}, QObject* parent = nullptr);

    void handleMessage(std::span<const std::uint8_t> message, Reply reply);

    static bool isAllowed(const QUrl& url);

private:
    Opener m_opener;
};

}  // namespace vaylo::plugins
