/*
 * Turns game events into analytics and history calls on the shared AppServices. Each call is
 * started through fireAndForget with a log tag, so the game never waits on it. Elapsed times come
 * from the monotonic clock, so changes to the wall clock do not skew them.
 */
#include "app/screens/games/common/game_services.h"

#include "app/services/analytics_service.h"
#include "app/services/history_service.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/fire_and_forget.h"

#include <algorithm>

namespace vaylo {

std::int64_t gameNowMs(const AppServices& services) {
    return services.clock.monotonicMs();
}

void logGameStarted(const AppServices& services, const QString& type, int optionCount) {
    fireAndForget(services.analytics.logDecisionStarted(type, optionCount), "GameAnalytics");
}

void logGameCompleted(const AppServices& services, const QString& type, int optionCount,
                      std::optional<std::int64_t> startedAtMs) {
    // Clamped at 0 so a negative duration is never logged; a start at 1000 with now at 4200 logs
    // 3200 ms.
    const std::int64_t elapsed =
        startedAtMs ? std::max<std::int64_t>(0, gameNowMs(services) - *startedAtMs) : 0;
    fireAndForget(services.analytics.logDecisionCompleted(type, optionCount, elapsed),
                  "GameAnalytics");
}

void logGameAbandoned(const AppServices& services, const QString& type, int optionCount,
                      const QString& stage) {
    fireAndForget(services.analytics.logDecisionAbandoned(type, optionCount, stage),
                  "GameAnalytics");
}

void addGameHistory(const AppServices& services, const QString& type, const QString& result,
                    const QStringList& options) {
    fireAndForget(services.history.addEntry(type, result, options), "GameHistory");
}

}  // namespace vaylo
