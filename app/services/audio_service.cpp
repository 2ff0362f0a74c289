/*
 * Plays the app's sound effects. Each Sound has its own player, made on first use, and wheel ticks
 * rotate through a pool of players. Every platform step runs in a small coroutine that holds one
 * player by shared_ptr and is bounded by kStartTimeoutMs. Failures are logged at fine level and
 * swallowed everywhere except stopCoinFlip. m_inFlight and m_tickBusy drop a new trigger while the
 * same player is still starting the previous one. dispose empties every slot and releases the old
 * players in the background, so later calls create fresh ones.
 */
#include "app/services/audio_service.h"

#include "app/services/channel_audio_player.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/timeout.h"

#include "toolkit/core/debug_log.h"
#include "toolkit/core/logger.h"

#include <algorithm>
#include <exception>

namespace vaylo {
namespace {

const QString kDiceAsset = QStringLiteral("sfx/dice-roll.mp3");
const QString kTickAsset = QStringLiteral("sfx/generated/wheel_tick_crisp.mp3");
const QString kSpinAsset = QStringLiteral("sfx/wheel-spin-click-slow-down.mp3");

const Logger& audioLog() {
    static const Logger logger("AudioService");
    return logger;
}

// Paused counts as active, so a paused player is stopped before it plays again.
bool isActive(AudioPlayerState state) {
    return state == AudioPlayerState::playing || state == AudioPlayerState::paused;
}

// The steps below touch only the player they were given, so they may outlive a time-out (and
// the service's interest in them) safely.
//
// Tasks whose calls take class-type arguments are built before their co_await: GCC 12 can
// destroy the temporaries of a co_await expression twice.
QCoro::Task<> stopIfActive(std::shared_ptr<AudioPlayer> player) {
    const AudioPlayerState state = co_await player->state();
    if (isActive(state))
        co_await player->stop();
}

// Stopping first makes a retrigger on a player that is still sounding start again from the top
// rather than overlap.
QCoro::Task<> restart(std::shared_ptr<AudioPlayer> player, QString asset) {
    auto stopped = stopIfActive(player);
    co_await std::move(stopped);
    auto started = player->play(asset);
    co_await std::move(started);
}

// The volume is set before play, so the new sound starts at that level.
QCoro::Task<> restartAtVolume(std::shared_ptr<AudioPlayer> player, QString asset, double volume) {
    auto stopped = stopIfActive(player);
    co_await std::move(stopped);
    co_await player->setVolume(volume);
    auto started = player->play(asset);
    co_await std::move(started);
}

QCoro::Task<> playAtVolume(std::shared_ptr<AudioPlayer> player, QString asset, double volume) {
    co_await player->setVolume(volume);
    auto started = player->play(asset);
    co_await std::move(started);
}

// The stop release mode keeps the source loaded after playback ends; replayFromStart relies on
// this to seek and resume instead of loading again.
QCoro::Task<> prepareSource(std::shared_ptr<AudioPlayer> player, QString asset) {
    co_await player->setReleaseMode(AudioReleaseMode::stop);
    auto loaded = player->setSource(asset);
    co_await std::move(loaded);
}

QCoro::Task<> replayFromStart(std::shared_ptr<AudioPlayer> player) {
    auto stopped = stopIfActive(player);
    co_await std::move(stopped);
    co_await player->seek(0);
    co_await player->resume();
}

QCoro::Task<> stopPlayer(std::shared_ptr<AudioPlayer> player) {
    co_await player->stop();
}

QCoro::Task<> releasePlayer(std::shared_ptr<AudioPlayer> player) {
    co_await player->release();
}

}  // namespace

AudioService::AudioService(AudioPlayerFactory& factory, Scheduler& scheduler)
    : m_factory(&factory), m_scheduler(&scheduler) {}

AudioService::~AudioService() = default;

// Both are held through pointers that are never deleted, so no destructor runs at process exit.
AudioService& AudioService::instance() {
    // Both live for the whole run: players of the audio-playback plug-in, timed on the UI thread.
    static auto* factory = new ChannelAudioPlayerFactory();
    static AudioService* service = new AudioService(*factory, Scheduler::system());
    return *service;
}

// For example, 0.05 becomes 0.15 and 1.3 becomes 1.0; the spin volume also passes through this.
double AudioService::wheelTickVolume(double volume) {
    return std::clamp(volume, 0.15, 1.0);
}

// The first request for a sound creates its player, and later requests reuse it until dispose
// empties the slot.
std::shared_ptr<AudioPlayer> AudioService::player(Sound sound) {
    auto& slot = m_players[sound];
    if (!slot)
        slot = m_factory->createPlayer();
    return slot;
}

// Every platform wait goes through here, so a player that never answers cannot keep a caller
// waiting longer than kStartTimeoutMs.
template <typename T>
QCoro::Task<T> AudioService::bounded(QCoro::Task<T> task) {
    Scheduler& scheduler = *m_scheduler;
    return withTimeout(scheduler, kStartTimeoutMs, std::move(task));
}

QCoro::Task<> AudioService::playOneShot(Sound sound, QString asset) {
    const std::shared_ptr<AudioPlayer> target = player(sound);
    // insert fails when this player is already starting, so a second trigger is dropped, not
    // queued.
    if (!m_inFlight.insert(target.get()).second)
        co_return;  // still starting the previous trigger
    try {
        auto attempt = bounded(restart(target, asset));
        co_await std::move(attempt);
    } catch (...) {
        audioLog().fine("playing " + asset.toStdString() +
                        " failed: " + describe(std::current_exception()));
    }
    // The erase comes after the try/catch, so a failed or timed-out start still frees the player
    // for the next trigger.
    m_inFlight.erase(target.get());
}

QCoro::Task<> AudioService::playCoinFlip() {
    return playOneShot(kCoinFlip, QStringLiteral("sfx/flipping-coin.mp3"));
}

QCoro::Task<> AudioService::stopCoinFlip() {
    // The slot is read without creating a player: if no coin flip ever played, there is nothing to
    // stop.
    const std::shared_ptr<AudioPlayer> target = m_players[kCoinFlip];
    if (!target)
        co_return;
    // Passed on unlogged: a caller that does not wait starts it with fireAndForget, which logs.
    auto attempt = bounded(stopPlayer(target));
    co_await std::move(attempt);
}

QCoro::Task<> AudioService::playCoinLand() {
    return playOneShot(kCoinLand, QStringLiteral("sfx/drop-coin.mp3"));
}

QCoro::Task<> AudioService::playWheelSpin(double volume) {
    // There is no in-flight guard here: every call restarts the spin sound at the new volume.
    const std::shared_ptr<AudioPlayer> target = player(kWheelSpin);
    try {
        auto attempt = bounded(restartAtVolume(target, kSpinAsset, wheelTickVolume(volume)));
        co_await std::move(attempt);
    } catch (...) {
        audioLog().fine("wheel spin failed: " + describe(std::current_exception()));
    }
}

QCoro::Task<> AudioService::stopWheelSpin() {
    // Like stopCoinFlip, this reads the slot without creating a player, but it logs failures
    // instead of passing them on.
    const std::shared_ptr<AudioPlayer> target = m_players[kWheelSpin];
    if (!target)
        co_return;
    try {
        auto attempt = bounded(stopPlayer(target));
        co_await std::move(attempt);
    } catch (...) {
        audioLog().fine("stopping the wheel spin failed: " + describe(std::current_exception()));
    }
}

QCoro::Task<> AudioService::playWheelTick(double volume) {
    // The pool is filled lazily, which also rebuilds it after dispose has cleared it.
    while (static_cast<int>(m_tickPlayers.size()) < kTickPoolSize) {
        m_tickPlayers.push_back(m_factory->createPlayer());
        m_tickBusy.push_back(false);
    }
    const int index = m_nextTick;
    // The cursor moves on even when this tick is then skipped, so busy players do not stall the
    // rotation.
    m_nextTick = (index + 1) % kTickPoolSize;
    if (m_tickBusy[index])
        co_return;  // that player is still starting an earlier tick
    m_tickBusy[index] = true;
    const std::shared_ptr<AudioPlayer> target = m_tickPlayers[index];
    try {
        auto attempt = bounded(playAtVolume(target, kTickAsset, wheelTickVolume(volume)));
        co_await std::move(attempt);
    } catch (...) {
        audioLog().fine("wheel tick failed: " + describe(std::current_exception()));
    }
    // The pool may have been disposed of (and rebuilt) meanwhile.
    if (index < static_cast<int>(m_tickPlayers.size()) && m_tickPlayers[index] == target)
        m_tickBusy[index] = false;
}

QCoro::Task<> AudioService::playWheelWinner() {
    return playOneShot(kWheelWinner, QStringLiteral("sfx/generated/wheel_winner_arcade.mp3"));
}

QCoro::Task<> AudioService::prepareDiceRoll() {
    if (m_dicePrepared)
        co_return;
    // The flag is set only if the slot still holds this player once loading ends; a dispose in
    // between would have replaced it.
    const std::shared_ptr<AudioPlayer> target = player(kDice);
    try {
        auto attempt = bounded(prepareSource(target, kDiceAsset));
        co_await std::move(attempt);
        if (m_players[kDice] == target)
            m_dicePrepared = true;
    } catch (...) {
        audioLog().fine("preparing the dice sound failed: " + describe(std::current_exception()));
    }
}

QCoro::Task<> AudioService::playDiceRoll() {
    // Without a prepared source, the one-shot path loads and plays the asset.
    if (!m_dicePrepared) {
        auto attempt = playOneShot(kDice, kDiceAsset);
        co_await std::move(attempt);
        co_return;
    }
    const std::shared_ptr<AudioPlayer> target = player(kDice);
    if (!m_inFlight.insert(target.get()).second)
        co_return;
    bool failed = false;
    try {
        auto attempt = bounded(replayFromStart(target));
        co_await std::move(attempt);
    } catch (...) {
        audioLog().fine("replaying the dice sound failed: " + describe(std::current_exception()));
        failed = true;
    }
    // The erase comes before the fallback so that playOneShot's own in-flight insert on the same
    // player succeeds.
    m_inFlight.erase(target.get());
    // A failed replay clears the prepared flag and plays once by loading the asset again, so the
    // roll is still heard.
    if (failed) {
        m_dicePrepared = false;
        auto attempt = playOneShot(kDice, kDiceAsset);
        co_await std::move(attempt);
    }
}

QCoro::Task<> AudioService::playDuelHit() {
    return playOneShot(kDuelHit, QStringLiteral("sfx/duel-hit.mp3"));
}

QCoro::Task<> AudioService::playDuelScore() {
    return playOneShot(kDuelScore, QStringLiteral("sfx/duel-score.mp3"));
}

QCoro::Task<> AudioService::playBracketClash() {
    return playOneShot(kBracketClash, QStringLiteral("sfx/generated/bracket_card_clash.mp3"));
}

QCoro::Task<> AudioService::playBracketAdvance() {
    return playOneShot(kBracketAdvance, QStringLiteral("sfx/generated/bracket_advance.mp3"));
}

QCoro::Task<> AudioService::playBracketChampion() {
    return playOneShot(kBracketChampion,
                       QStringLiteral("sfx/generated/bracket_champion_fanfare.mp3"));
}

QCoro::Task<> AudioService::playAdventureReveal(bool garden) {
    return playOneShot(kAdventureReveal,
                       garden ? QStringLiteral("sfx/generated/adventure_reveal_garden.mp3")
                              : QStringLiteral("sfx/generated/adventure_reveal_city.mp3"));
}

QCoro::Task<> AudioService::playGridletPlaceTile() {
    return playOneShot(kGridletTile, QStringLiteral("sfx/generated/gridlet_place_tile.mp3"));
}

QCoro::Task<> AudioService::playGridletCorrect() {
    return playOneShot(kGridletCorrect, QStringLiteral("sfx/generated/gridlet_correct_chime.mp3"));
}

QCoro::Task<> AudioService::playGridletComplete() {
    return playOneShot(kGridletComplete,
                       QStringLiteral("sfx/generated/gridlet_complete_bloom.mp3"));
}

// Uses the same asset as the gridlet completion, but on its own player slot, so the two never drop
// each other's triggers.
QCoro::Task<> AudioService::playTimeWasterWin() {
    return playOneShot(kTimeWasterWin, QStringLiteral("sfx/generated/gridlet_complete_bloom.mp3"));
}

void AudioService::dispose() {
    // The players are collected first, so every slot is empty before any release starts and a new
    // call gets a new player.
    std::vector<std::shared_ptr<AudioPlayer>> players;
    for (auto& slot : m_players) {
        if (slot)
            players.push_back(std::exchange(slot, nullptr));
    }
    for (auto& tick : m_tickPlayers)
        players.push_back(tick);
    m_tickPlayers.clear();
    m_tickBusy.clear();
    m_nextTick = 0;
    // Clearing m_inFlight lets the new players start even while old starts are still pending.
    m_inFlight.clear();
    m_dicePrepared = false;  // the prepared source went with the dice player
    for (auto& released : players)
        fireAndForget(bounded(releasePlayer(released)), "AudioService");
}

}  // namespace vaylo
