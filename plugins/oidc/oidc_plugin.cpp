#include "plugins/oidc/oidc_plugin.h"

#include "plugins/url_launcher/url_rules.h"

#include <QDesktopServices>

namespace vaylo::plugins {

OidcPlugin::OidcPlugin(Opener opener, QObject* parent)
    : QObject(parent), m_opener(std::move(opener)) {
    if (!m_opener)
        m_opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool OidcPlugin::isAllowed(const QUrl& url) {
    return isOpenableUrl(url) && url.scheme() == QLatin1String("https") &&
           url.userInfo().isEmpty() && !url.hasFragment();
}

void OidcPlugin::handleMessage(std::span<const std::uint8_t> message, Reply reply) {
    try {
        const MethodCall call = decodeMethodCall(message);
        if (call.method != "authorize") {
            reply(encodeErrorReply("unimplemented", "unknown method \"" + call.method + "\""));
            return;
        }
        const std::optional<QUrl> url = urlArgument(call.args);
        if (!url) {
            reply(encodeErrorReply("bad-arguments", "missing text argument \"url\""));
            return;
        }
        reply(encodeSuccessReply(isAllowed(*url) && m_opener(*url)));
    } catch (const std::exception&) {
        // The message may hold a sign-in request: its text is not echoed back.
        reply(encodeErrorReply("bad-arguments", "the call could not be read"));
    }
}

}  // namespace vaylo::plugins
