#include "app/screens/games/common/game_services.h"

#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/scheduler.h"

#include <algorithm>

namespace vaylo {

GameServices GameServices::app() {
    return {HistoryService::instance(),
            AnalyticsService::instance(),
            AudioService::instance(),
            CosmeticService::instance(),
            nullptr,
            Clock::system(),
            Scheduler::system()};
}

std::int64_t GameServices::nowMs() const {
    return clock.monotonicMs();
}

void GameServices::logStarted(const QString& type, int optionCount) const {
    fireAndForget(analytics.logDecisionStarted(type, optionCount), "GameAnalytics");
}

void GameServices::logCompleted(const QString& type, int optionCount,
                                std::optional<std::int64_t> startedAtMs) const {
    const std::int64_t elapsed =
        startedAtMs ? std::max<std::int64_t>(0, nowMs() - *startedAtMs) : 0;
    fireAndForget(analytics.logDecisionCompleted(type, optionCount, elapsed), "GameAnalytics");
}

void GameServices::logAbandoned(const QString& type, int optionCount, const QString& stage) const {
    fireAndForget(analytics.logDecisionAbandoned(type, optionCount, stage), "GameAnalytics");
}

void GameServices::addHistory(const QString& type, const QString& result,
                              const QStringList& options) const {
    fireAndForget(history.addEntry(type, result, options), "GameHistory");
}

}  // namespace vaylo
