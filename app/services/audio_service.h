// The app's sound effects: one operation per sound, each playing one packaged MP3 asset. One
// player per sound (created when the sound first plays), a pool of four players for the fast
// wheel ticks and a prepared dice player that replays without reloading.
//
// Sounds never hold up their callers and swallow playback errors; stopCoinFlip alone passes its
// failure on, unlogged (a caller that does not wait for it starts it with fireAndForget). A
// trigger whose player is still starting the previous one is dropped; every start is bounded by
// kStartTimeoutMs, so a platform that never reports back frees its player again instead of
// silencing that sound for the rest of the run.
//
// Threading: UI thread only. Ownership: the factory and scheduler must outlive the service;
// players are shared with their in-flight operations, so dispose() is safe at any time.
#pragma once

#include "app/services/audio_player.h"
#include "toolkit/base/scheduler.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <memory>
#include <set>
#include <vector>

namespace vaylo {

class AudioService {
public:
    static constexpr qint64 kStartTimeoutMs = 2000;
    static constexpr int kTickPoolSize = 4;

    // Plays through `factory`'s players; start-up time-outs run on `scheduler`. Both outlive the
    // service.
    AudioService(AudioPlayerFactory& factory, Scheduler& scheduler);
    ~AudioService();

    // The single service of the run, created on first use.
    static AudioService& instance();

    // The tick and spin volume: clamped to 0.15 .. 1.0.
    static double wheelTickVolume(double volume);

    QCoro::Task<> playCoinFlip();
    QCoro::Task<> stopCoinFlip();  // throws when the stop fails
    QCoro::Task<> playCoinLand();
    QCoro::Task<> playWheelSpin(double volume);
    QCoro::Task<> stopWheelSpin();
    QCoro::Task<> playWheelTick(double volume);
    QCoro::Task<> playWheelWinner();
    QCoro::Task<> prepareDiceRoll();
    QCoro::Task<> playDiceRoll();
    QCoro::Task<> playDuelHit();
    QCoro::Task<> playDuelScore();
    QCoro::Task<> playBracketClash();
    QCoro::Task<> playBracketAdvance();
    QCoro::Task<> playBracketChampion();
    QCoro::Task<> playAdventureReveal(bool garden);
    QCoro::Task<> playGridletPlaceTile();
    QCoro::Task<> playGridletCorrect();
    QCoro::Task<> playGridletComplete();
    QCoro::Task<> playTimeWasterWin();

    // Releases every player (in the background) and forgets them, the tick pool and the
    // in-flight starts.
    void dispose();

    bool isDicePrepared() const { return m_dicePrepared; }

private:
    enum Sound {
        kCoinFlip,
        kCoinLand,
        kWheelSpin,
        kDice,
        kDuelHit,
        kDuelScore,
        kWheelWinner,
        kBracketClash,
        kBracketAdvance,
        kBracketChampion,
        kGridletTile,
        kGridletCorrect,
        kGridletComplete,
        kAdventureReveal,
        kTimeWasterWin,
        kSoundCount
    };

    std::shared_ptr<AudioPlayer> player(Sound sound);
    QCoro::Task<> playOneShot(Sound sound, QString asset);
    template <typename T>
    QCoro::Task<T> bounded(QCoro::Task<T> task);

    AudioPlayerFactory* m_factory;
    Scheduler* m_scheduler;
    std::array<std::shared_ptr<AudioPlayer>, kSoundCount> m_players;
    bool m_dicePrepared = false;
    std::vector<std::shared_ptr<AudioPlayer>> m_tickPlayers;
    std::vector<bool> m_tickBusy;
    int m_nextTick = 0;
    std::set<const AudioPlayer*> m_inFlight;
};

}  // namespace vaylo
