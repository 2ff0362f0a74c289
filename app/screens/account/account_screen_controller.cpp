/*
 * Sends the page's sign-in to the runtime's plain or restarting sign-in facade, and opens the
 * deletion page through the URL-launching plug-in's "launch" channel call.
 */
#include "app/screens/account/account_screen_controller.h"

#include "toolkit/base/channel_client.h"

#include <vaylo/plugin_names.h>

namespace vaylo {

QCoro::Task<AppPlatformAccountActionResult> LiveAccountScreenController::signIn(
    bool restart) const {
    return restart ? restartAppPlatformAccountSignIn(m_runtime)
                   : signInAppPlatformAccount(m_runtime);
}

QCoro::Task<bool> LiveAccountScreenController::openDeletionPage(QUrl page) const {
    nlohmann::json args = nlohmann::json::object();
    // The URL goes over the channel as a JSON string, fully percent-encoded.
    args["url"] = page.toString(QUrl::FullyEncoded).toStdString();
    try {
        QCoro::Task<nlohmann::json> call =
            m_channels.invoke(VAYLO_CHANNEL_URL_LAUNCHER, "launch", std::move(args));
        const nlohmann::json reply = co_await call;
        // Only a JSON boolean true counts as opened; false, null or a reply of any other type all
        // answer false.
        co_return reply.is_boolean() && reply.get<bool>();
    } catch (...) {
        // A launcher that cannot open the page answers false, which the sheet tells the user.
    }
    co_return false;
}

}  // namespace vaylo
