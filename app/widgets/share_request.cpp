/*
 * Share logic used by both share buttons: it builds the fallback text and wraps a button into a
 * ShareContext whose callbacks go quiet once the button is gone. It runs one share through
 * ShareCardService and logs any standard exception instead of passing it on.
 */
#include "app/widgets/share_request.h"

#include "app/services/text_cut.h"
#include "app/widgets/haptic_feedback.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/snack_bar_host.h"

#include "toolkit/core/debug_log.h"

#include <QPointer>

#include <exception>

namespace vaylo {

QString shareFallbackText(const QString& title, const QString& result,
                          const std::optional<QString>& detail, const QString& siteAddress) {
    QString text = title + QStringLiteral(": ") + isolatedText(result);
    if (detail)
        text += QStringLiteral(" — ") + isolatedText(*detail);
    text += QStringLiteral("\n\nMade with Vaylo · ") + siteAddress;
    return text;
}

ShareContext shareContextFor(QWidget* button) {
    QPointer<QWidget> view(button);
    ShareContext context;
    // Recomputed on each call, so the anchor follows the button if it moved. A destroyed button
    // gives no rect.
    context.globalRect = [view]() -> std::optional<QRectF> {
        if (!view)
            return std::nullopt;
        return QRectF(view->mapToGlobal(QPoint(0, 0)), QSizeF(view->size()));
    };
    context.showSnackBar = [view](const QString& message) {
        if (!view)
            return;
        // A button whose navigator no longer shows it gets no snack bar. A button outside any
        // navigator still gets one.
        if (const Navigator* navigator = Navigator::of(view);
            navigator && !navigator->stillShown(view))
            return;
        if (SnackBarHost* bars = SnackBarHost::of(view))
            bars->showMessage(message);
    };
    return context;
}

QCoro::Task<> runShare(QWidget* button, ShareCardService& cards, ShareRequest request) {
    haptics::selectionClick();
    ShareOptions options;
    options.fallbackText =
        shareFallbackText(request.title, request.result, request.detail, cards.siteAddress());
    options.stats = request.stats;
    options.featureImage = request.featureImage;
    options.captureWidget = request.capture;
    try {
        co_await cards.shareResult(shareContextFor(button), request.colors, request.result,
                                   request.detail, request.label, request.title,
                                   std::move(options));
    } catch (const std::exception&) {
        debugPrint("[Share] Share failed: " + describe(std::current_exception()));
    }
}

}  // namespace vaylo
