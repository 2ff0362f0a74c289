/*
 * Turns the wheel screen's decision events into service calls that are not awaited: analytics for
 * start, completion and abandonment, a history entry per winner, and the share card. The start
 * time from the injected clock is the only state that changes. started() sets it, completed()
 * reads and clears it, and closing() only reads it, so a decision counts as running exactly while
 * the stamp is set. The share title and detail prefer the opener's texts and otherwise fall back
 * to defaults that depend on whether the decision type is "adventure".
 */
#include "app/screens/wheel/wheel_decision_reports.h"

#include <QImage>

#include "app/config/site_links.h"
#include "app/services/analytics_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/services/share_card_service.h"
#include "app/services/text_cut.h"
#include "app/widgets/share_request.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/fire_and_forget.h"

namespace vaylo {

WheelDecisionReports::WheelDecisionReports(QString decisionType, std::optional<QString> title,
                                           std::optional<QString> shareSubtitle,
                                           WheelDecisionServices services, const Clock& clock)
    : m_decisionType(std::move(decisionType)),
      m_title(std::move(title)),
      m_shareSubtitle(std::move(shareSubtitle)),
      m_services(services),
      m_clock(clock) {}

// Converts the clock's milliseconds to microseconds, so the stamp only has millisecond resolution;
// for example, 5 ms reads as 5000 µs.
qint64 WheelDecisionReports::nowUs() const {
    return m_clock.nowUtc().toMSecsSinceEpoch() * 1000;
}

void WheelDecisionReports::started(int optionCount) {
    // Overwrites any earlier stamp, so a second call restarts the timing of the running decision.
    m_spinStartedAt = nowUs();
    fireAndForget(m_services.analytics.logDecisionStarted(m_decisionType, optionCount),
                  "WheelStarted");
}

void WheelDecisionReports::completed(const QString& winner, const QStringList& options) {
    // The stamp is copied and cleared before anything is logged, so decisionRunning() is already
    // false and closing() stays silent from here on.
    const std::optional<qint64> started = m_spinStartedAt;
    m_spinStartedAt.reset();
    // Elapsed whole milliseconds: a start at 2 000 000 µs and a now of 5 250 000 µs give 3250 ms.
    // A completion with no stamp reports 0.
    const qint64 ms = started ? (nowUs() - *started) / 1000 : 0;
    fireAndForget(m_services.analytics.logDecisionCompleted(m_decisionType, options.size(), ms),
                  "WheelCompleted");
    // City scout decisions are "adventure" in the history, all others (snap too) "wheel".
    fireAndForget(m_services.history.addEntry(m_decisionType == QStringLiteral("adventure")
                                                  ? QStringLiteral("adventure")
                                                  : QStringLiteral("wheel"),
                                              winner, options),
                  "WheelHistory");
}

void WheelDecisionReports::closing(bool busy, int optionCount) {
    // Without a running decision nothing is logged. The stamp is not cleared here.
    if (!m_spinStartedAt)
        return;
    fireAndForget(m_services.analytics.logDecisionAbandoned(
                      m_decisionType, optionCount,
                      busy ? QStringLiteral("spinning") : QStringLiteral("wheel_screen")),
                  "WheelAbandoned");
}

QString WheelDecisionReports::shareTitle() const {
    // The opener's title wins. Otherwise the default depends only on whether the type is exactly
    // "adventure".
    if (m_title)
        return *m_title;
    return m_decisionType == QStringLiteral("adventure") ? QStringLiteral("Adventure Pick")
                                                         : QStringLiteral("Wheel Spin");
}

QString WheelDecisionReports::shareDetail(int optionCount) const {
    if (m_shareSubtitle)
        return *m_shareSubtitle;
    // With no subtitle, the detail is the count plus a noun: 5 options of an adventure decision
    // give "5 adventures", and any other type gives "5 options".
    return QString::number(optionCount) + (m_decisionType == QStringLiteral("adventure")
                                               ? QStringLiteral(" adventures")
                                               : QStringLiteral(" options"));
}

void WheelDecisionReports::share(const QString& winner, int optionCount, const CosmeticTheme& theme,
                                 QWidget* anchor, std::function<QCoro::Task<QImage>()> capture) {
    ShareOptions options;
    // The capture callback moves into the share options, so the service takes the wheel's picture
    // itself when it needs it.
    options.captureWidget = std::move(capture);
    const QString title = shareTitle();
    // The plain-text share is the title, the winner passed through isolatedText, and the product
    // site link on a second line.
    options.fallbackText = title + QStringLiteral(": ") + isolatedText(winner) +
                           QStringLiteral("! \u2014 Vaylo\n") + site_links::kProductSite;
    // The card takes the theme's accent and tertiary colours as its two colours, with the detail
    // line computed from the option count.
    fireAndForget(m_services.shares.shareResult(
                      shareContextFor(anchor),
                      {QColor::fromRgba(theme.accent), QColor::fromRgba(theme.tertiary)}, winner,
                      shareDetail(optionCount), theme.name, title, std::move(options)),
                  "WheelShare");
}

}  // namespace vaylo
