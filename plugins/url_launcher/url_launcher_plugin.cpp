/*
 * Answers the "launch" call through answerOpenUrlCall. The check passed to it calls the opener
 * only for addresses that isOpenableUrl accepts, and a call that cannot be decoded gets the
 * decoder's own message back.
 */
#include "plugins/url_launcher/url_launcher_plugin.h"

#include "plugins/url_launcher/url_rules.h"

#include <QDesktopServices>

namespace vaylo::plugins {

UrlLauncherPlugin::UrlLauncherPlugin(Opener opener, QObject* parent)
    : QObject(parent), m_opener(std::move(opener)) {
    if (!m_opener)
        m_opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool UrlLauncherPlugin::isAllowed(const QUrl& url) {
    return isOpenableUrl(url);
}

void UrlLauncherPlugin::handleMessage(std::span<const std::uint8_t> message, Reply reply) {
    reply(answerOpenUrlCall(
        message, "launch", [this](const QUrl& url) { return isAllowed(url) && m_opener(url); },
        UnreadableCall::echoError));
}

}  // namespace vaylo::plugins
