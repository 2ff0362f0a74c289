// What a game screen records through its services: analytics of the decision and the history
// entry. Every wait of a game runs on the services' `scheduler`, every time stamp comes from
// their `clock`.
//
// The recording helpers start their work without waiting for it; a failure (a history write
// that the store refuses, say) is caught and written to the debug log, never shown to the player.
//
// Threading: UI thread only.
#pragma once

#include "app/services/app_services.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace vaylo {

// Milliseconds on the services' monotonic clock, for elapsed times.
std::int64_t gameNowMs(const AppServices& services);

void logGameStarted(const AppServices& services, const QString& type, int optionCount);
// Elapsed time from `startedAtMs` to now (0 without a start).
void logGameCompleted(const AppServices& services, const QString& type, int optionCount,
                      std::optional<std::int64_t> startedAtMs);
void logGameAbandoned(const AppServices& services, const QString& type, int optionCount,
                      const QString& stage);
void addGameHistory(const AppServices& services, const QString& type, const QString& result,
                    const QStringList& options);

}  // namespace vaylo
