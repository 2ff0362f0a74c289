/*
 * Provides the texts and the picture for sharing a wheel result. shareWinner gives the share
 * service the winner, the theme colours, a fallback text and a coroutine that captures the stage
 * box. That coroutine calls captureWheel only while the screen still exists. Title and detail come
 * from the settings when set, otherwise from the decision type and the option count.
 */
#include "app/screens/wheel/wheel_screen.h"

#include "app/config/site_links.h"
#include "app/screens/wheel/wheel_screen_views.h"
#include "app/services/cosmetic_service.h"
#include "app/services/share_card_service.h"
#include "app/widgets/share_request.h"
#include "app/widgets/swap_transition.h"
#include "toolkit/base/fire_and_forget.h"

// Sharing the winner: the card's texts and the picture of the wheel area.

namespace vaylo {

QString WheelScreen::shareTitle() const {
    if (m_settings.title)
        return *m_settings.title;
    // The "adventure" decision type gets its own title. Any other type, including an empty one,
    // reads "Wheel Spin".
    return m_decisionType == QStringLiteral("adventure") ? QStringLiteral("Adventure Pick")
                                                         : QStringLiteral("Wheel Spin");
}

QString WheelScreen::shareDetail() const {
    if (m_settings.shareSubtitle)
        return *m_settings.shareSubtitle;
    // Five options with the "adventure" type give "5 adventures", otherwise "5 options".
    return QString::number(m_options.size()) + (m_decisionType == QStringLiteral("adventure")
                                                    ? QStringLiteral(" adventures")
                                                    : QStringLiteral(" options"));
}

void WheelScreen::shareWinner() {
    // Without a winner nothing is shared.
    if (!m_winner)
        return;
    const CosmeticTheme& t = theme();
    ShareOptions options;
    // The capture may run after this screen is destroyed. The QPointer then reads null and the
    // capture yields an empty image.
    QPointer<WheelScreen> self(this);
    options.captureWidget = [self]() -> QCoro::Task<QImage> {
        if (!self)
            co_return QImage();
        auto capture = self->captureWheel();
        co_return co_await std::move(capture);
    };
    const QString title = shareTitle();
    options.fallbackText = title + QStringLiteral(": ") + *m_winner +
                           QStringLiteral("! \u2014 Vaylo\n") + site_links::kProductSite;
    WheelWinnerBanner* banner = currentBanner();
    // The share is anchored at the winner banner when one shows, else at the wheel area.
    QWidget* anchor = banner ? static_cast<QWidget*>(banner) : m_wheelArea;
    fireAndForget(
        m_services.shares.shareResult(shareContextFor(anchor),
                                      {QColor::fromRgba(t.accent), QColor::fromRgba(t.tertiary)},
                                      *m_winner, shareDetail(), t.name, title, std::move(options)),
        "WheelShare");
}

QCoro::Task<QImage> WheelScreen::captureWheel() {
    // A missing or empty stage box yields a null image, the same result as a failed grab.
    if (!m_stageBox || m_stageBox->size().isEmpty())
        co_return QImage();
    try {
        QImage image = m_stageBox->grab().toImage();
        if (image.isNull())
            co_return QImage();
        // On a high-density screen the grab holds device pixels, so it is scaled back to the box's
        // logical size. A 300×300 box at ratio 2 grabs 600×600 and is scaled to 300×300 with a
        // ratio of 1.
        if (image.devicePixelRatio() != 1.0) {
            image =
                image.scaled(m_stageBox->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            image.setDevicePixelRatio(1.0);
        }
        co_return image;
    } catch (...) {
        co_return QImage();
    }
}

}  // namespace vaylo
