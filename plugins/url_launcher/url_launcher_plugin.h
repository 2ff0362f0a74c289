// The URL-launching plug-in, on the channel "vaylo/url_launcher": opens web addresses in the
// system browser.
//
// Call: launch {url} -> true when the browser took the address, false otherwise. Only absolute
// http and https addresses with a host are opened; any other address (file:, javascript:, a
// custom scheme, a relative or malformed one) is refused with false and never reaches the
// desktop.
//
// Threading: UI thread only.
#pragma once

#include <QObject>
#include <QUrl>

#include "toolkit/core/method_codec.h"

#include <functional>
#include <span>

namespace vaylo::plugins {

class UrlLauncherPlugin : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void(const MethodBytes& reply)>;
    using Opener = std::function<bool(const QUrl&)>;

    // opener empty: QDesktopServices::openUrl.
    explicit UrlLauncherPlugin(Opener opener = {}, QObject* parent = nullptr);

    void handleMessage(std::span<const std::uint8_t> message, Reply reply);

    static bool isAllowed(const QUrl& url);

private:
    Opener m_opener;
};

}  // namespace vaylo::plugins
