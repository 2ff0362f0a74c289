// The race's rounds: each throw of the die (retried once, then a recovery status), the waits
// and walks the rules ask for, the finish, and the haptics of a throw's impacts.
#include "app/screens/games/dazod_avuzod/lucky_ladder_race_screen.h"

#include "app/screens/games/common/game_colors.h"
#include "app/screens/games/dazod_avuzod/race_views.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/widgets/confetti_emitter.h"
#include "app/widgets/haptic_feedback.h"
#include "app/widgets/share_result_button.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/core/debug_log.h"

#include <algorithm>

namespace vaylo {

namespace {

// Turns rule text into a QString for the history entries.
QString raceText(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// Asks the rules for the round's first request, telling them whether the die is available, then
// carries out requests until one of kind none comes back. A die request throws with the player's
// gesture only when the request is marked withGesture, and otherwise with the tap gesture. Wait
// and walk requests sleep on the scheduler and then resume the round. A finish records the result
// and clears the request, which ends the loop. The views are refreshed after each step.
QCoro::Task<> LuckyLadderRaceScreen::rollRound(GestureStrength gesture) {
    const LifetimeGuard::Token alive = m_lifetime.token();
    RaceRequest next = m_race.rollRound(dieAvailable());
    refresh();
    while (next.kind != RaceRequest::Kind::none) {
        switch (next.kind) {
            case RaceRequest::Kind::rollDie: {
                // The round token is captured before the await, so the result is reported against
                // the round that asked for it.
                const RunGuard::Token round = next.round;
                auto roll = rollDieOrRecover(round, next.withGesture ? gesture : tapGesture());
                const std::optional<int> value = co_await std::move(roll);
                if (!alive || !value)
                    co_return;  // gone, superseded, or the die failed (recovery already shown)
                next = m_race.dieRolled(round, *value);
                syncToast();
                break;
            }
            case RaceRequest::Kind::wait:
            case RaceRequest::Kind::walk: {
                const RunGuard::Token round = next.round;
                co_await sleepFor(m_services.scheduler, next.waitMs);
                if (!alive)
                    co_return;
                // Both waits and walks resume with the same token, so the rules can tell an old
                // round from the current one.
                next = m_race.resume(round);
                break;
            }
            case RaceRequest::Kind::finished:
                onFinished(*next.finish);
                next = {};
                break;
            case RaceRequest::Kind::none:
                break;
        }
        refresh();
    }
}

// Plays the roll sound once per call and resets the impact count, so each throw gets up to four
// impact haptics. It makes up to two attempts.
QCoro::Task<std::optional<int>> LuckyLadderRaceScreen::rollDieOrRecover(RunGuard::Token round,
                                                                        GestureStrength gesture) {
    const LifetimeGuard::Token alive = m_lifetime.token();
    fireAndForget(m_services.audio.playDiceRoll(), "LuckyLadderSound");
    m_impactHaptics = 0;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        bool failed = false;
        std::optional<int> value;
        try {
            auto roll = m_die->roll(gesture, m_reducedMotion);
            value = co_await std::move(roll);
        } catch (const std::exception&) {
            failed = true;
            debugPrint("[LuckyLadder] die roll attempt " + std::to_string(attempt) +
                       " failed: " + describe(std::current_exception()));
        }
        // A value that arrives after the page has closed or the round was superseded is dropped. A
        // good value is clamped to 1..6, so 7 becomes 6 and 0 becomes 1.
        if (!failed) {
            if (!alive || !round)
                co_return std::nullopt;
            co_return std::clamp(*value, 1, 6);
        }
        if (!alive)
            co_return std::nullopt;
        // Only a first failure is retried, and only while the die still reports ready, after
        // kRetryWaitMs (90 ms).
        if (attempt == 1 && m_die->isReady()) {
            co_await sleepFor(m_services.scheduler, kRetryWaitMs);
            // The page may have closed or moved on during the wait.
            if (!alive || !round)
                co_return std::nullopt;
            continue;
        }
        break;
    }
    if (!alive || !round)
        co_return std::nullopt;
    // Once retries are used up, the failure is recorded against the round. The stumble text is
    // used when the die is ready and the charging text otherwise. Returning nullopt stops
    // rollRound, since the recovery status is already set.
    m_race.dieFailed(round, (m_die->isReady() ? kStumbledText : kChargingText).toStdString());
    refresh();
    co_return std::nullopt;
}

// A player win plays confetti and the win sound; a Fate win plays the hit sound. The completion
// and history are then logged, and the share request is filled with the winner's colour, the
// theme's secondary colour and both roll counts. The share button itself is shown by refresh once
// the race is finished.
void LuckyLadderRaceScreen::onFinished(const RaceFinish& finish) {
    const bool youWon = finish.winner == RaceActor::player;
    if (youWon) {
        m_confetti->play();
        fireAndForget(m_services.audio.playTimeWasterWin(), "LuckyLadderSound");
    } else {
        fireAndForget(m_services.audio.playDuelHit(), "LuckyLadderSound");
    }
    logGameCompleted(m_services, kDecisionType, DazodAvuzodRules::kFinishRung, finish.startedAtMs);
    QStringList options;
    for (const std::string& option : finish.historyOptions)
        options << raceText(option);
    addGameHistory(m_services, kDecisionType, raceText(finish.historyResult), options);

    const CosmeticTheme& theme = m_services.cosmetics.activeTheme();
    ShareRequest request;
    request.title = QStringLiteral("Dazod Avuzod");
    request.result = youWon ? QStringLiteral("You won!") : QStringLiteral("Fate won");
    request.detail = raceText(finish.prize);
    request.label = theme.name;
    request.colors = {raceActorColor(finish.winner), QColor::fromRgba(theme.secondary)};
    request.stats = QStringList{QStringLiteral("Your rolls %1 \u00B7 Fate rolls %2")
                                    .arg(m_race.rolls(RaceActor::player))
                                    .arg(m_race.rolls(RaceActor::fate))};
    m_share->setRequest(std::move(request));
}

// Impact haptics are skipped under reduced motion. There are at most four per throw, at least 120
// ms apart; for impacts at 0, 50 and 200 ms, only the first and third buzz. A speed of 25 or more
// gives a medium impact, anything lower a light one.
void LuckyLadderRaceScreen::onDieImpact(double speed) {
    if (m_reducedMotion)
        return;
    const std::int64_t now = gameNowMs(m_services);
    if (m_impactHaptics >= 4 || (m_lastImpactHapticAt && now - *m_lastImpactHapticAt < 120))
        return;
    m_lastImpactHapticAt = now;
    ++m_impactHaptics;
    if (speed >= 25)
        haptics::mediumImpact();
    else
        haptics::lightImpact();
}

}  // namespace vaylo
