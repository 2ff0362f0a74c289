/*
 * Validates the address as an absolute URL in strict mode, asks the launcher channel to open it,
 * and otherwise shows the failure message in a snack bar, unless the asking widget has since been
 * deleted or hidden.
 */
#include "app/widgets/external_link.h"

#include "toolkit/ui/navigator.h"
#include "toolkit/ui/snack_bar_host.h"

#include "toolkit/core/debug_log.h"

#include <QPointer>
#include <QUrl>

#include <exception>

namespace vaylo {
namespace {

// A null widget (for example, one deleted during the await) counts as not shown. A navigator, when
// the widget has one, decides; otherwise the widget's own visibility does.
bool stillShown(const QWidget* widget) {
    if (!widget)
        return false;
    if (const Navigator* navigator = Navigator::of(widget))
        return navigator->stillShown(widget);
    return widget->isVisible();
}

}  // namespace

QCoro::Task<> openExternalLink(QWidget* context, QString address, ChannelClient& channel,
                               QString failureMessage) {
    // The QPointer becomes null if the widget is deleted while the coroutine is suspended.
    QPointer<QWidget> view(context);
    bool opened = false;
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid() && !url.isRelative()) {
        try {
            nlohmann::json args = nlohmann::json::object();
            args["url"] = url.toString(QUrl::FullyEncoded).toStdString();
            const nlohmann::json reply = co_await channel.invoke(
                std::string(kUrlLauncherChannel), std::string("launch"), std::move(args));
            // Only a boolean true reply counts as opened; any other reply shape is treated as a
            // failure.
            opened = reply.is_boolean() && reply.get<bool>();
        } catch (const std::exception&) {
            // A failed launch is a link that did not open: the user is told, not left guessing.
            debugPrint("[Links] Could not open link: " + describe(std::current_exception()));
        }
    }
    if (opened)
        co_return;
    if (!stillShown(view))
        co_return;
    if (SnackBarHost* bars = SnackBarHost::of(view))
        bars->showMessage(failureMessage);
}

}  // namespace vaylo
