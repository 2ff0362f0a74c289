// The services a game screen reports to, passed in so that tests can hand in doubles and a
// virtual clock: every wait of a game runs on `scheduler`, every time stamp comes from `clock`.
//
// The recording helpers start their work without waiting for it; a failure (a history write
// that the store refuses, say) is caught and written to the debug log, never shown to the player.
//
// Ownership: the services must outlive the screens given them. Threading: UI thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace vaylo {

class AnalyticsService;
class AudioService;
class Clock;
class CosmeticService;
class HistoryService;
class Scheduler;
class ShareCardService;

struct GameServices {
    HistoryService& history;
    AnalyticsService& analytics;
    AudioService& audio;
    CosmeticService& cosmetics;
    ShareCardService* shares;  // null: the process-wide share-card service
    const Clock& clock;
    Scheduler& scheduler;

    // The single instances of the run, the system clock and the UI thread's scheduler.
    static GameServices app();

    // Milliseconds on the monotonic clock, for elapsed times.
    std::int64_t nowMs() const;

    void logStarted(const QString& type, int optionCount) const;
    // Elapsed time from `startedAtMs` to now (0 without a start).
    void logCompleted(const QString& type, int optionCount,
                      std::optional<std::int64_t> startedAtMs) const;
    void logAbandoned(const QString& type, int optionCount, const QString& stage) const;
    void addHistory(const QString& type, const QString& result, const QStringList& options) const;
};

}  // namespace vaylo
