// Usage analytics. Every event is composed where it happens and handed to one sink; in this
// build no analytics back end exists, the service is never enabled and the sink sends nothing.
// The events that need the enabled service (first open, second session, activation) are
// therefore never composed, and its preference keys are never read or written.
//
// No operation throws to its caller. Threading: UI thread only.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <utility>
#include <variant>
#include <vector>

namespace vaylo {

struct AnalyticsEvent {
    using Value = std::variant<QString, qint64>;

    QString name;                                   // lower snake case
    std::vector<std::pair<QString, Value>> params;  // in composition order

    bool operator==(const AnalyticsEvent&) const = default;
};

// Where composed events go. The default sink drops them.
class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual void logEvent(const AnalyticsEvent& event) = 0;
};

class AnalyticsService {
public:
    // Keys the enabled service would use; never touched while disabled.
    static inline const QString kFirstOpenAtKey = QStringLiteral("analytics_first_open_at_v1");
    static inline const QString kSecondSessionLoggedKey =
        QStringLiteral("analytics_second_session_logged_v1");
    static inline const QString kFirstSessionDoneKey =
        QStringLiteral("analytics_first_session_done_v1");

    // sink null: the sink that sends nothing. Ownership of the sink stays with the caller.
    explicit AnalyticsService(AnalyticsSink* sink = nullptr);

    // The single service of the run, created on first use.
    static AnalyticsService& instance();

    bool isEnabled() const { return m_enabled; }

    // Decides whether analytics is enabled: with no back end it writes
    // "AnalyticsService: Firebase unavailable; analytics off." and stays disabled.
    QCoro::Task<> initialize();

    QCoro::Task<> logDecisionStarted(QString decisionType, qint64 optionCount);
    // Also runs the once-only activation event (composed only while enabled).
    QCoro::Task<> logDecisionCompleted(QString decisionType, qint64 optionCount, qint64 timeMs);
    QCoro::Task<> logDecisionAbandoned(QString decisionType, qint64 optionCount, QString stage);
    QCoro::Task<> logSessionResume(qint64 secondsInBackground);
    QCoro::Task<> logCosmeticSheetViewed(qint64 optionCount);
    QCoro::Task<> logCosmeticSelected(QString type, QString id, QString name, QString source);
    QCoro::Task<> logShareCardGenerated(QString cardType, qint64 renderMs);
    // Composes nothing.
    QCoro::Task<> logShare();

    // Gated on the enabled service; return at once in this build.
    QCoro::Task<> logAppFirstOpenOur();
    QCoro::Task<> maybeLogSecondSessionStart();
    QCoro::Task<> logActivationMoment();

private:
    void logEvent(QString name, std::vector<std::pair<QString, AnalyticsEvent::Value>> params = {});

    AnalyticsSink* m_sink;
    bool m_enabled = false;  // nothing enables it in this build
};

}  // namespace vaylo
