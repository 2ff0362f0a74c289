#include "app/services/analytics_service.h"

#include "toolkit/core/debug_log.h"

namespace vaylo {
namespace {

// No back end is linked: events are composed and dropped here.
class SilentSink final : public AnalyticsSink {
public:
    void logEvent(const AnalyticsEvent&) override {}
};

SilentSink& silentSink() {
    static SilentSink sink;
    return sink;
}

}  // namespace

AnalyticsService::AnalyticsService(AnalyticsSink* sink) : m_sink(sink ? sink : &silentSink()) {}

AnalyticsService& AnalyticsService::instance() {
    static AnalyticsService service;
    return service;
}

void AnalyticsService::logEvent(QString name,
                                std::vector<std::pair<QString, AnalyticsEvent::Value>> params) {
    m_sink->logEvent(AnalyticsEvent{std::move(name), std::move(params)});
}

QCoro::Task<> AnalyticsService::initialize() {
    if (m_enabled)
        co_return;
    // The runner links the back end's SDK but nothing starts it, so there is no back end to find
    // and the service stays disabled.
    debugPrint("AnalyticsService: Firebase unavailable; analytics off.");
}

QCoro::Task<> AnalyticsService::logDecisionStarted(QString decisionType, qint64 optionCount) {
    logEvent(QStringLiteral("decision_started"),
             {{QStringLiteral("decision_type"), std::move(decisionType)},
              {QStringLiteral("option_count"), optionCount}});
    co_return;
}

QCoro::Task<> AnalyticsService::logDecisionCompleted(QString decisionType, qint64 optionCount,
                                                     qint64 timeMs) {
    logEvent(QStringLiteral("decision_completed"),
             {{QStringLiteral("decision_type"), std::move(decisionType)},
              {QStringLiteral("option_count"), optionCount},
              {QStringLiteral("time_ms"), timeMs}});
    co_await logActivationMoment();
}

QCoro::Task<> AnalyticsService::logDecisionAbandoned(QString decisionType, qint64 optionCount,
                                                     QString stage) {
    logEvent(QStringLiteral("decision_abandoned"),
             {{QStringLiteral("decision_type"), std::move(decisionType)},
              {QStringLiteral("option_count"), optionCount},
              {QStringLiteral("at_stage"), std::move(stage)}});
    co_return;
}

QCoro::Task<> AnalyticsService::logSessionResume(qint64 secondsInBackground) {
    logEvent(QStringLiteral("session_resume"),
             {{QStringLiteral("seconds_in_background"), secondsInBackground}});
    co_return;
}

QCoro::Task<> AnalyticsService::logCosmeticSheetViewed(qint64 optionCount) {
    logEvent(QStringLiteral("cosmetic_sheet_viewed"),
             {{QStringLiteral("source"), QStringLiteral("home_palette")},
              {QStringLiteral("option_count"), optionCount}});
    co_return;
}

QCoro::Task<> AnalyticsService::logCosmeticSelected(QString type, QString id, QString name,
                                                    QString source) {
    logEvent(QStringLiteral("cosmetic_selected"),
             {{QStringLiteral("cosmetic_type"), std::move(type)},
              {QStringLiteral("cosmetic_id"), std::move(id)},
              {QStringLiteral("cosmetic_name"), std::move(name)},
              {QStringLiteral("source"), std::move(source)}});
    co_return;
}

QCoro::Task<> AnalyticsService::logShareCardGenerated(QString cardType, qint64 renderMs) {
    logEvent(QStringLiteral("share_card_generated"),
             {{QStringLiteral("card_type"), std::move(cardType)},
              {QStringLiteral("time_to_render_ms"), renderMs}});
    co_return;
}

QCoro::Task<> AnalyticsService::logShare() {
    co_return;
}

// The three events below are composed only by the enabled service, which needs an analytics
// back end and a preferences handle. This build has neither, so they return before touching the
// store or the sink.
QCoro::Task<> AnalyticsService::logAppFirstOpenOur() {
    co_return;
}

QCoro::Task<> AnalyticsService::maybeLogSecondSessionStart() {
    co_return;
}

QCoro::Task<> AnalyticsService::logActivationMoment() {
    co_return;
}

}  // namespace vaylo
