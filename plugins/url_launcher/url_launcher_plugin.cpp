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
    try {
        const MethodCall call = decodeMethodCall(message);
        if (call.method != "launch") {
            reply(encodeErrorReply("unimplemented", "unknown method \"" + call.method + "\""));
            return;
        }
        const std::optional<QUrl> url = urlArgument(call.args);
        if (!url) {
            reply(encodeErrorReply("bad-arguments", "missing text argument \"url\""));
            return;
        }
        reply(encodeSuccessReply(isAllowed(*url) && m_opener(*url)));
    } catch (const std::exception& error) {
        reply(encodeErrorReply("bad-arguments", error.what()));
    }
}

}  // namespace vaylo::plugins
