/*
 * Holds the address rule and the shared reply builder. answerOpenUrlCall decodes the call, checks
 * the method name, reads "url" through urlArgument and answers with the boolean from the caller's
 * openIfAllowed, where the launcher applies isOpenableUrl.
 */
#include "plugins/url_launcher/url_rules.h"

namespace vaylo::plugins {

bool isOpenableUrl(const QUrl& url) {
    const QString scheme = url.scheme();  // QUrl keeps schemes in lower case
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

std::optional<QUrl> urlArgument(const nlohmann::json& args) {
    const auto it = args.find("url");
    if (it == args.end() || !it->is_string())
        return std::nullopt;
    // In StrictMode a malformed text gives an invalid QUrl, which isOpenableUrl then refuses.
    return QUrl(QString::fromStdString(it->get<std::string>()), QUrl::StrictMode);
}

MethodBytes answerOpenUrlCall(std::span<const std::uint8_t> message, std::string_view method,
                              const std::function<bool(const QUrl&)>& openIfAllowed,
                              UnreadableCall unreadable) {
    try {
        const MethodCall call = decodeMethodCall(message);
        if (call.method != method)
            return encodeErrorReply("unimplemented", "unknown method \"" + call.method + "\"");
        const std::optional<QUrl> url = urlArgument(call.args);
        if (!url)
            return encodeErrorReply("bad-arguments", "missing text argument \"url\"");
        return encodeSuccessReply(openIfAllowed(*url));
    } catch (const std::exception& error) {
        return encodeErrorReply("bad-arguments",
                                unreadable == UnreadableCall::echoError
                                    ? std::string_view(error.what())
                                    : std::string_view("the call could not be read"));
    }
}

}  // namespace vaylo::plugins
