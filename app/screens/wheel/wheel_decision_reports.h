// What the wheel's decisions report: the decision analytics (started at the first movement of a
// decision, completed with its time when the winner shows, abandoned when the screen closes while
// one runs), the history entry of each winner, and the share card of a winner.
//
// A decision runs from its first movement until its winner shows: a drag released too slowly to
// spin leaves it running, and the next spin completes it.
//
// Ownership: the services and the clock outlive it. Threading: UI thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QImage;
class QWidget;

namespace vaylo {

class AnalyticsService;
class Clock;
class HistoryService;
class ShareCardService;
struct CosmeticTheme;

struct WheelDecisionServices {
    AnalyticsService& analytics;
    HistoryService& history;
    ShareCardService& shares;
};

class WheelDecisionReports {
public:
    // `decisionType`: "wheel", "snap" or "adventure". `title`, `shareSubtitle`: the share card's
    // title and detail line when the opener gives them.
    WheelDecisionReports(QString decisionType, std::optional<QString> title,
                         std::optional<QString> shareSubtitle, WheelDecisionServices services,
                         const Clock& clock);

    const QString& decisionType() const { return m_decisionType; }
    bool decisionRunning() const { return m_spinStartedAt.has_value(); }

    // The wheel left rest with no decision running and no winner on show.
    void started(int optionCount);
    // The winner shows: the decision completes and `options` (before any removal of the winner)
    // go into the history entry.
    void completed(const QString& winner, const QStringList& options);
    // The screen closes: a running decision is abandoned, "spinning" while the wheel moves.
    void closing(bool busy, int optionCount);

    QString shareTitle() const;
    QString shareDetail(int optionCount) const;
    // Shares the card of `winner`, the wheel's picture from `capture`, the sheet anchored at
    // `anchor`; not waited for.
    void share(const QString& winner, int optionCount, const CosmeticTheme& theme, QWidget* anchor,
               std::function<QCoro::Task<QImage>()> capture);

private:
    qint64 nowUs() const;

    QString m_decisionType;
    std::optional<QString> m_title;
    std::optional<QString> m_shareSubtitle;
    WheelDecisionServices m_services;
    const Clock& m_clock;
    std::optional<qint64> m_spinStartedAt;  // µs
};

}  // namespace vaylo
