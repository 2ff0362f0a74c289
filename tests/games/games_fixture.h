// The services a game screen records through, over an in-memory store, a recording analytics
// sink, sound players that only note what they play, and a virtual clock that is both the
// screens' clock and their scheduler.
#pragma once

#include "app/screens/games/common/game_services.h"
#include "app/services/analytics_service.h"
#include "app/services/audio_player.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/base/virtual_clock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vaylo::test {

class EventLog : public AnalyticsSink {
public:
    void logEvent(const AnalyticsEvent& event) override { events.push_back(event); }
    int count(const QString& name) const {
        int n = 0;
        for (const AnalyticsEvent& e : events)
            n += e.name == name ? 1 : 0;
        return n;
    }
    // The value of `param` in the last event called `name`.
    AnalyticsEvent::Value last(const QString& name, const QString& param) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->name != name)
                continue;
            for (const auto& [key, value] : it->params)
                if (key == param)
                    return value;
        }
        return QString();
    }
    std::vector<AnalyticsEvent> events;
};

// Players that complete at once and note every asset they play.
class PlayedSounds : public AudioPlayerFactory {
public:
    class Player : public AudioPlayer {
    public:
        explicit Player(std::vector<std::string>& played) : m_played(played) {}
        QCoro::Task<> play(QString asset) override {
            m_played.push_back(asset.toStdString());
            co_return;
        }
        QCoro::Task<> setSource(QString) override { co_return; }
        QCoro::Task<> stop() override { co_return; }
        QCoro::Task<> seek(qint64) override { co_return; }
        QCoro::Task<> resume() override { co_return; }
        QCoro::Task<> setVolume(double) override { co_return; }
        QCoro::Task<> setReleaseMode(AudioReleaseMode) override { co_return; }
        QCoro::Task<AudioPlayerState> state() override { co_return AudioPlayerState::stopped; }
        QCoro::Task<> release() override { co_return; }

    private:
        std::vector<std::string>& m_played;
    };

    std::shared_ptr<AudioPlayer> createPlayer() override {
        return std::make_shared<Player>(played);
    }
    int count(const std::string& asset) const {
        int n = 0;
        for (const std::string& a : played)
            n += a.find(asset) != std::string::npos ? 1 : 0;
        return n;
    }
    std::vector<std::string> played;
};

struct GameFixture {
    GameFixture()
        : history(&store, &clock),
          analytics(&events),
          audio(&sounds, &clock),
          cosmetics(&store),
          services{history, analytics, audio, cosmetics, nullptr, clock, clock} {}

    // Runs posted events (finished coroutines resume from the event loop).
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    void advance(qint64 ms) {
        clock.advance(ms);
        settle();
    }

    std::vector<HistoryService::Entry> historyEntries() {
        settle();
        auto read = history.getEntries();
        return QCoro::waitFor(read);
    }

    VirtualClock clock;
    MemoryPreferencesStore store;
    EventLog events;
    PlayedSounds sounds;
    HistoryService history;
    AnalyticsService analytics;
    AudioService audio;
    CosmeticService cosmetics;
    GameServices services;
};

}  // namespace vaylo::test
