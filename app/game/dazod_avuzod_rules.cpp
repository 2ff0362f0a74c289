/*
 * Runs a race between the player and Fate up a 25-tile board as a state machine that never waits
 * itself. Each step returns a RaceRequest to roll the die, wait, walk one rung or report the
 * finish, or an empty request when nothing follows. The caller answers through dieRolled,
 * dieFailed or resume, passing back the round token. A round is the player's turn, a pause, then
 * Fate's turn, which returns to idle. Each roll is planned by planRoll and applyTile, walked one
 * shown rung per resume, and may chain momentum rolls or end in finish, which draws a prize.
 */
#include "app/game/dazod_avuzod_rules.h"

#include <algorithm>
#include <utility>

namespace vaylo {

namespace {

using Effect = RaceTileEffect;

}  // namespace

// Each tile's first field equals its index, so a rung indexes the board directly; amount is read
// only by boost and slide.
const std::array<RaceTile, 25>& raceBoard() {
    static const std::array<RaceTile, 25> board = {{
        {0, Effect::start, 0},      {1, Effect::none, 0},        {2, Effect::none, 0},
        {3, Effect::boost, 2},      {4, Effect::none, 0},        {5, Effect::shield, 0},
        {6, Effect::swap, 0},       {7, Effect::slide, 3},       {8, Effect::none, 0},
        {9, Effect::mystery, 0},    {10, Effect::slowNext, 0},   {11, Effect::boost, 3},
        {12, Effect::none, 0},      {13, Effect::slide, 2},      {14, Effect::doubleNext, 0},
        {15, Effect::swap, 0},      {16, Effect::shield, 0},     {17, Effect::boost, 2},
        {18, Effect::rollAgain, 0}, {19, Effect::mystery, 0},    {20, Effect::slide, 4},
        {21, Effect::none, 0},      {22, Effect::doubleNext, 0}, {23, Effect::none, 0},
        {24, Effect::finish, 0},
    }};
    return board;
}

// finish chooses one of these eight by an index drawn from m_random.
const std::array<std::string_view, 8>& racePrizes() {
    static const std::array<std::string_view, 8> prizes = {
        "Pick the weird option",    "Choose the better dessert",
        "Take the scenic route",    "Order something spicy",
        "Let the quiet choice win", "Do the tiny adventure",
        "Treat yourself",           "Break the tie",
    };
    return prizes;
}

DazodAvuzodRules::DazodAvuzodRules(SeededRandom random) : m_random(random) {}

std::string_view DazodAvuzodRules::nameOf(RaceActor actor) {
    return actor == RaceActor::player ? "You" : "Fate";
}

// Refused while a round is rolling. Otherwise it ends the previous run on the round guard, resets
// both racers and all turn state, and records nowMs for the finish record.
bool DazodAvuzodRules::start(std::int64_t nowMs) {
    if (m_rolling) {
        return false;
    }
    m_rounds.endRun();
    m_player = Racer{};
    m_fate = Racer{};
    m_lastRoll = 0;
    m_finishBurst = 0;
    m_rolling = false;
    m_finished = false;
    m_turn = RaceActor::player;
    m_toastText.reset();
    m_status = "Race Fate to the top.";
    m_winner.reset();
    m_prize.reset();
    m_startedAtMs = nowMs;
    m_stage = Stage::idle;
    return true;
}

// Every request carries the current round token; the callbacks drop any reply whose token tests
// false.
RaceRequest DazodAvuzodRules::request(RaceRequest::Kind kind, RaceActor actor, int waitMs,
                                      bool withGesture) const {
    RaceRequest next;
    next.kind = kind;
    next.actor = actor;
    next.waitMs = waitMs;
    next.withGesture = withGesture;
    next.round = m_rounds.current();
    return next;
}

// Ignored once the race is finished or while a round is rolling. With no die available, only the
// status changes and no round begins. Only this opening roll passes withGesture true explicitly;
// the later die requests use the default.
RaceRequest DazodAvuzodRules::rollRound(bool dieAvailable) {
    if (m_finished || m_rolling) {
        return {};
    }
    if (!dieAvailable) {
        m_status = "Charging the die launcher...";
        return {};
    }
    m_rounds.beginRun();
    m_rolling = true;
    m_turn = RaceActor::player;
    m_status = "You roll...";
    m_stage = Stage::awaitingDie;
    m_actor = RaceActor::player;
    m_momentumDepth = 0;
    return request(RaceRequest::Kind::rollDie, RaceActor::player, 0, true);
}

RaceRequest DazodAvuzodRules::dieRolled(const RunGuard::Token& round, int value) {
    // Accepted only with a true token while a die is awaited. applyRoll always moves the stage on,
    // so a repeated reply cannot apply a second roll.
    if (!round || m_stage != Stage::awaitingDie) {
        return {};
    }
    return applyRoll(m_actor, value, m_momentumDepth);
}

RaceRequest DazodAvuzodRules::dieFailed(const RunGuard::Token& round, std::string recoveryStatus) {
    if (!round || m_stage != Stage::awaitingDie) {
        return {};
    }
    // A failed roll abandons the whole round: with the stage idle and m_rolling cleared, rollRound
    // can start again from the player's turn.
    m_stage = Stage::idle;
    m_rolling = false;
    m_status = std::move(recoveryStatus);
    return {};
}

RaceRequest DazodAvuzodRules::resume(const RunGuard::Token& round) {
    if (!round) {
        return {};
    }
    switch (m_stage) {
        case Stage::walking: {
            Racer& mover = racer(m_actor);
            // Moves the shown rung one step toward the target per call, up or down. With shown
            // rung 5 and target 8, it takes three resumes, and the first two ask for another walk.
            mover.shownRung += mover.shownRung < m_walkTarget ? 1 : -1;
            if (mover.shownRung != m_walkTarget) {
                return request(RaceRequest::Kind::walk, m_actor, kWalkStepMs);
            }
            return afterWalk();
        }
        case Stage::swapPause:
            // A swap ends the turn and never grants momentum.
            return turnEnded(m_actor);
        case Stage::momentumPause:
            if (m_finished) {
                m_stage = Stage::idle;
                return {};
            }
            m_stage = Stage::awaitingDie;
            // Each momentum roll deepens the chain. afterWalk stops granting more at depth 3, so
            // one turn has at most three extra rolls.
            ++m_momentumDepth;
            return request(RaceRequest::Kind::rollDie, m_actor);
        case Stage::roundPause:
            if (m_finished) {
                m_stage = Stage::idle;
                return {};
            }
            // The player's turn is over, so Fate takes the die with a fresh momentum chain.
            m_turn = RaceActor::fate;
            m_status = "Fate rolls...";
            m_stage = Stage::awaitingDie;
            m_actor = RaceActor::fate;
            m_momentumDepth = 0;
            return request(RaceRequest::Kind::rollDie, RaceActor::fate);
        case Stage::idle:
        case Stage::awaitingDie:
            return {};
    }
    return {};
}

void DazodAvuzodRules::showRollToast(RaceActor actor, int value) {
    m_toastActor = actor;
    m_toastText = std::string(nameOf(actor)) + " rolled " + std::to_string(value);
    // The serial changes on every roll, so the same text shown twice still counts as a new toast.
    ++m_toastSerial;
}

RaceRollPlan DazodAvuzodRules::planRoll(RaceActor actor, int value, const RacerStanding& self,
                                        int otherRung) {
    const int own = self.rung;
    int shields = self.shields;
    bool doubleNext = self.doubleNext;
    bool snare = self.snared;

    std::string message = std::string(nameOf(actor)) + " rolled " + std::to_string(value) + ".";
    int climb = value;
    // A pending double and a pending snare are both spent on this roll, double first.
    if (doubleNext) {
        doubleNext = false;
        climb = value * 2;
        message += " Double climb: " + std::to_string(climb) + ".";
    }
    if (snare) {
        snare = false;
        // Halving rounds up. A doubled 5 with a snare climbs (10 + 1) / 2 = 5, and a plain 3 with
        // a snare climbs 2.
        climb = std::max(1, (climb + 1) / 2);
        message += " Snared: climb halves to " + std::to_string(climb) + ".";
    }

    // A die value of 1 is a slip whatever the climb came to.
    int rung = own;
    if (value == 1) {
        // A shield absorbs the slip and the rung stays put; a pending double or snare is spent
        // either way.
        if (shields >= 1) {
            shields -= 1;
            message += " Shield blocked the slip.";
        } else {
            rung = std::max(0, own - 3);
            message += " Slip back three.";
        }
    } else {
        // Trailing by more than seven rungs adds one: own 3 against 11 is a gap of 8, so the climb
        // gets +1.
        if (otherRung - own > 7) {
            climb += 1;
            message += " Underdog surge +1.";
        }
        // The climb stops at the finish rung.
        rung = std::min(kFinishRung, own + climb);
        message += " Climb to " + std::to_string(rung) + ".";
    }

    // The tile at the landing rung applies after a climb and after a slip alike.
    RaceTileOutcome outcome = applyTile(rung, shields, doubleNext, snare);
    if (!outcome.message.empty()) {
        message += " " + outcome.message;
    }
    return {std::move(message), std::move(outcome)};
}

RaceRequest DazodAvuzodRules::applyRoll(RaceActor actor, int value, int momentumDepth) {
    Racer& self = racer(actor);
    Racer& other = racer(opponentOf(actor));
    const int own = self.rung;
    const int otherRung = other.rung;

    showRollToast(actor, value);
    RaceRollPlan plan =
        planRoll(actor, value, {self.rung, self.shields, self.doubleNext, self.snared}, otherRung);
    const RaceTileOutcome& outcome = plan.outcome;
    std::string& message = plan.message;

    // The plan was built from a snapshot of the roller, so the shields, double and snare it spent
    // or gained are written back here.
    m_lastRoll = value;
    self.rolls += 1;
    self.shields = outcome.shields;
    self.doubleNext = outcome.doubleNext;
    self.snared = outcome.slowNext;
    m_status = message;
    m_actor = actor;

    // A swap trades rungs at once: the roller takes the opponent's old rung and the opponent gets
    // the landing rung. The shown rungs jump with no walk, and after the swap pause the turn ends
    // with no finish or momentum check.
    if (outcome.swap) {
        self.rung = otherRung;
        other.rung = outcome.rung;
        self.shownRung = self.rung;
        other.shownRung = other.rung;
        m_stage = Stage::swapPause;
        return request(RaceRequest::Kind::wait, actor, kSwapPauseMs);
    }

    self.rung = outcome.rung;
    m_walkTarget = outcome.rung;
    m_rollAgain = outcome.rollAgain;
    m_momentumDepth = momentumDepth;
    // Kept so afterWalk can append the momentum note to this roll's message.
    m_message = message;
    // When the rung did not change, as when a shield blocks a slip, no walk is requested and the
    // turn moves straight on.
    if (own != outcome.rung && self.shownRung != outcome.rung) {
        m_stage = Stage::walking;
        return request(RaceRequest::Kind::walk, actor, kWalkStepMs);
    }
    return afterWalk();
}

RaceRequest DazodAvuzodRules::afterWalk() {
    // Reaching the finish rung ends the game before any momentum roll.
    if (m_walkTarget >= kFinishRung) {
        return finish(m_actor);
    }
    if (!m_rollAgain || m_momentumDepth >= 3) {
        return turnEnded(m_actor);
    }
    m_status = m_message + " Momentum: " + std::string(nameOf(m_actor)) + " rolls again.";
    m_stage = Stage::momentumPause;
    return request(RaceRequest::Kind::wait, m_actor, kMomentumPauseMs);
}

RaceRequest DazodAvuzodRules::turnEnded(RaceActor actor) {
    // The player's turn leads to a pause and then Fate's turn. Fate's turn closes the round with
    // no request, leaving the next move to rollRound.
    if (actor == RaceActor::player) {
        m_stage = Stage::roundPause;
        return request(RaceRequest::Kind::wait, actor, kRoundPauseMs);
    }
    m_stage = Stage::idle;
    m_rolling = false;
    m_turn = RaceActor::player;
    return {};
}

RaceRequest DazodAvuzodRules::finish(RaceActor winner) {
    // The start time is read before it is cleared so the record can carry it. The prize draw uses
    // the same m_random as mystery tiles, so each finish moves the seeded sequence on.
    const std::optional<std::int64_t> startedAt = m_startedAtMs;
    const std::string prize(racePrizes()[static_cast<std::size_t>(m_random.nextInt(8))]);

    m_stage = Stage::idle;
    m_startedAtMs.reset();
    m_finished = true;
    m_rolling = false;
    m_winner = std::string(nameOf(winner));
    m_prize = prize;
    m_finishBurst += 1;
    m_status = winner == RaceActor::player ? "You reached the top: " + prize + "."
                                           : "Fate reached the top and claimed: " + prize + ".";

    RaceFinish record;
    record.winner = winner;
    record.prize = prize;
    record.status = m_status;
    record.historyResult = winner == RaceActor::player ? prize : "Fate claimed " + prize;
    record.historyOptions = {
        "You " + std::to_string(m_player.rung),
        "Fate " + std::to_string(m_fate.rung),
        "Your rolls " + std::to_string(m_player.rolls),
        "Fate rolls " + std::to_string(m_fate.rolls),
    };
    record.startedAtMs = startedAt;

    RaceRequest next = request(RaceRequest::Kind::finished, winner);
    next.finish = std::move(record);
    return next;
}

RaceTileOutcome DazodAvuzodRules::applyTile(int rung, int shields, bool doubleNext, bool snare) {
    RaceTileOutcome outcome{rung, shields, doubleNext, snare, false, false, ""};
    // Rungs outside the board are clamped to an edge tile before indexing.
    const RaceTile& tile = raceBoard()[static_cast<std::size_t>(std::clamp(rung, 0, kFinishRung))];
    switch (tile.effect) {
        case Effect::boost:
            // A boost does not apply the tile it lands on: from rung 3, +2 reaches rung 5 without
            // picking up that tile's shield.
            outcome.rung = std::min(kFinishRung, rung + tile.amount);
            outcome.message = "Boost +" + std::to_string(tile.amount) + ".";
            break;
        case Effect::slide:
            if (shields >= 1) {
                outcome.shields = shields - 1;
                outcome.message = "Shield blocked the slide.";
            } else {
                outcome.rung = std::max(0, rung - tile.amount);
                outcome.message = "Slide -" + std::to_string(tile.amount) + ".";
            }
            break;
        case Effect::shield:
            outcome.shields = shields + 1;
            outcome.message = "Shield picked up.";
            break;
        case Effect::doubleNext:
            outcome.doubleNext = true;
            outcome.message = "Next roll doubles.";
            break;
        case Effect::slowNext:
            outcome.slowNext = true;
            outcome.message = "Snared: next climb halves.";
            break;
        case Effect::swap:
            outcome.swap = true;
            outcome.message = "Swap! Trading places.";
            break;
        // Only the flag is set here; afterWalk writes the momentum message.
        case Effect::rollAgain:
            outcome.rollAgain = true;
            break;
        case Effect::mystery:
            // The mystery result replaces this tile's outcome and is built from the same inputs.
            return applyMystery(rung, shields, doubleNext, snare);
        case Effect::start:
        case Effect::none:
        case Effect::finish:
            break;
    }
    return outcome;
}

RaceTileOutcome DazodAvuzodRules::applyMystery(int rung, int shields, bool doubleNext, bool snare) {
    RaceTileOutcome outcome{rung, shields, doubleNext, snare, false, false, ""};
    // One of five effects, chosen by nextInt(5); any value other than 0 to 3 becomes a swap. A
    // mystery never sets a snare or a roll again.
    switch (m_random.nextInt(5)) {
        case 0:
            outcome.rung = std::min(kFinishRung, rung + 3);
            outcome.message = "Mystery boost +3.";
            break;
        case 1:
            if (shields >= 1) {
                outcome.shields = shields - 1;
                outcome.message = "Mystery slide blocked.";
            } else {
                outcome.rung = std::max(0, rung - 2);
                outcome.message = "Mystery slide -2.";
            }
            break;
        case 2:
            outcome.shields = shields + 1;
            outcome.message = "Mystery shield.";
            break;
        case 3:
            outcome.doubleNext = true;
            outcome.message = "Mystery double.";
            break;
        default:
            outcome.swap = true;
            outcome.message = "Mystery swap.";
            break;
    }
    return outcome;
}

}  // namespace vaylo
