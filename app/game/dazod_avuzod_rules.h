// Dazod Avuzod: a dice race of the player ("You") against Fate up a ladder of 25 rungs.
//
// The race is driven as a sequence of requests so that the screen only performs the waits, the
// die throws and the marker walks, and reports back: each call returns what to do next. A call
// that carries a round other than the race's current one is stale (a newer race or round began)
// and changes nothing. Everything runs on the UI thread.
#pragma once

#include "toolkit/base/lifetime_guard.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/core/seeded_random.h"

namespace vaylo {

enum class RaceActor { player, fate };

enum class RaceTileEffect {
    start,
    none,
    boost,
    slide,
    shield,
    doubleNext,
    slowNext,
    swap,
    rollAgain,
    mystery,
    finish,
};

struct RaceTile {
    int index = 0;
    RaceTileEffect effect = RaceTileEffect::none;
    int amount = 0;
};

// What a rung effect does to the racer who moved; message is empty when the effect says nothing.
struct RaceTileOutcome {
    int rung = 0;
    int shields = 0;
    bool doubleNext = false;
    bool slowNext = false;
    bool swap = false;
    bool rollAgain = false;
    std::string message;

    bool operator==(const RaceTileOutcome&) const = default;
};

// The board, rung 0 (start) to rung 24 (finish).
const std::array<RaceTile, 25>& raceBoard();

// The eight prize lines, drawn by index at the finish.
const std::array<std::string_view, 8>& racePrizes();

// One racer's standing before a roll: what the roll rules read.
struct RacerStanding {
    int rung = 0;
    int shields = 0;
    bool doubleNext = false;
    bool snared = false;
};

// A roll worked out: the status message and where the racer ends with which flags.
struct RaceRollPlan {
    std::string message;
    RaceTileOutcome outcome;
};

// The end of a race, with what the screen logs and records.
struct RaceFinish {
    RaceActor winner = RaceActor::player;
    std::string prize;
    std::string status;
    std::string historyResult;
    std::vector<std::string> historyOptions;
    std::optional<std::int64_t> startedAtMs;  // for the elapsed time of decision_completed
};

// What the race's owner does next.
struct RaceRequest {
    enum class Kind {
        none,      // the round is over (or nothing started)
        rollDie,   // throw the die, then call dieRolled or dieFailed
        wait,      // wait waitMs, then call resume
        walk,      // wait waitMs, then call resume: the walking marker moves one rung
        finished,  // the race ended: see finish
    };
    Kind kind = Kind::none;
    RaceActor actor = RaceActor::player;
    bool withGesture = false;  // rollDie: throw with the round's gesture, else the tap gesture
    int waitMs = 0;
    RunGuard::Token round;  // lapses when a newer race or round begins
    std::optional<RaceFinish> finish;
};

class DazodAvuzodRules {
public:
    static constexpr int kFinishRung = 24;
    static constexpr int kRoundPauseMs = 520;
    static constexpr int kMomentumPauseMs = 420;
    static constexpr int kSwapPauseMs = 480;
    static constexpr int kWalkStepMs = 92;
    static constexpr int kToastMs = 1600;  // how long a roll toast stays up

    // `random` draws mystery outcomes and prizes.
    explicit DazodAvuzodRules(SeededRandom random);

    static std::string_view nameOf(RaceActor actor);

    // A new race; refused (false) while a round is rolling. nowMs is the start time kept for the
    // finish record.
    bool start(std::int64_t nowMs);

    // Begins a round with the player's throw. Nothing happens when the race is finished or a
    // round is rolling; when the die cannot be thrown yet only the status changes.
    RaceRequest rollRound(bool dieAvailable);

    RaceRequest dieRolled(const RunGuard::Token& round, int value);
    // The die failed; the round ends with the recovery status.
    RaceRequest dieFailed(const RunGuard::Token& round, std::string recoveryStatus);
    RaceRequest resume(const RunGuard::Token& round);

    void hideToast() { m_toastText.reset(); }

    // The rules of one roll for a racer standing at `self` with the opponent on otherRung:
    // double, snare, slip or climb (with the underdog surge), then the landing rung's effect.
    // Draws from the race's random source only on a mystery rung.
    RaceRollPlan planRoll(RaceActor actor, int value, const RacerStanding& self, int otherRung);

    // Rung effects, applied to the racer who moved.
    RaceTileOutcome applyTile(int rung, int shields, bool doubleNext, bool snare);
    RaceTileOutcome applyMystery(int rung, int shields, bool doubleNext, bool snare);

    int rung(RaceActor actor) const { return racer(actor).rung; }
    int shownRung(RaceActor actor) const { return racer(actor).shownRung; }
    int rolls(RaceActor actor) const { return racer(actor).rolls; }
    int shields(RaceActor actor) const { return racer(actor).shields; }
    bool doubleNext(RaceActor actor) const { return racer(actor).doubleNext; }
    bool snared(RaceActor actor) const { return racer(actor).snared; }
    int lastRoll() const { return m_lastRoll; }
    bool rolling() const { return m_rolling; }
    bool finished() const { return m_finished; }
    RaceActor turn() const { return m_turn; }
    const std::string& status() const { return m_status; }
    const std::optional<std::string>& toastText() const { return m_toastText; }
    RaceActor toastActor() const { return m_toastActor; }
    // Rises with every toast shown, so the owner can restart its hide timer.
    int toastSerial() const { return m_toastSerial; }
    const std::optional<std::string>& winner() const { return m_winner; }
    const std::optional<std::string>& prize() const { return m_prize; }
    std::optional<std::int64_t> startedAtMs() const { return m_startedAtMs; }
    int finishBurst() const { return m_finishBurst; }

private:
    struct Racer {
        int rung = 0;
        int shownRung = 0;
        int rolls = 0;
        int shields = 0;
        bool doubleNext = false;
        bool snared = false;
    };

    enum class Stage { idle, awaitingDie, walking, swapPause, momentumPause, roundPause };

    Racer& racer(RaceActor actor) { return actor == RaceActor::player ? m_player : m_fate; }
    const Racer& racer(RaceActor actor) const {
        return actor == RaceActor::player ? m_player : m_fate;
    }
    static RaceActor opponentOf(RaceActor actor) {
        return actor == RaceActor::player ? RaceActor::fate : RaceActor::player;
    }

    RaceRequest applyRoll(RaceActor actor, int value, int momentumDepth);
    RaceRequest afterWalk();
    RaceRequest turnEnded(RaceActor actor);
    RaceRequest finish(RaceActor winner);
    void showRollToast(RaceActor actor, int value);
    RaceRequest request(RaceRequest::Kind kind, RaceActor actor, int waitMs = 0,
                        bool withGesture = false) const;

    SeededRandom m_random;
    Racer m_player;
    Racer m_fate;
    int m_lastRoll = 0;
    RunGuard m_rounds;
    bool m_rolling = false;
    bool m_finished = false;
    RaceActor m_turn = RaceActor::player;
    std::string m_status = "Race Fate to the top.";
    std::optional<std::string> m_toastText;
    RaceActor m_toastActor = RaceActor::player;
    int m_toastSerial = 0;
    std::optional<std::string> m_winner;
    std::optional<std::string> m_prize;
    std::optional<std::int64_t> m_startedAtMs;
    int m_finishBurst = 0;

    // The round in progress.
    Stage m_stage = Stage::idle;
    RaceActor m_actor = RaceActor::player;
    int m_momentumDepth = 0;
    int m_walkTarget = 0;
    bool m_rollAgain = false;
    std::string m_message;
};

}  // namespace vaylo
