/*
 * Opens sign-in pages for the "authorize" call. isAllowed filters the address first, and the
 * opener runs only for addresses that pass.
 */
#include "plugins/oidc/oidc_plugin.h"

#include "plugins/url_launcher/url_rules.h"

#include <QDesktopServices>

namespace vaylo::plugins {

OidcPlugin::OidcPlugin(Opener opener, QObject* parent)
    : QObject(parent), m_opener(std::move(opener)) {
    // With no opener given, QDesktopServices is used.
    if (!m_opener)
        m_opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool OidcPlugin::isAllowed(const QUrl& url) {
    return isOpenableUrl(url) && url.scheme() == QLatin1String("https") &&
           url.userInfo().isEmpty() && !url.hasFragment();
}

void OidcPlugin::handleMessage(std::span<const std::uint8_t> message, Reply reply) {
    // Because && short-circuits, a refused address never reaches the opener.
    reply(answerOpenUrlCall(
        message, "authorize", [this](const QUrl& url) { return isAllowed(url) && m_opener(url); },
        UnreadableCall::withholdText));
}

}  // namespace vaylo::plugins
