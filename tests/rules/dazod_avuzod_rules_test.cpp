/*
 * Tests the race between the player and Fate on a 25-tile board, from 0 at the start to 24 at the
 * finish. The rules act as a request-driven state machine: rollRound returns a request (roll a
 * die, walk a step, wait, finished or none). The caller answers with dieRolled, dieFailed or
 * resume, passing the request's round token, until none comes back. RaceDriver runs that loop with
 * scripted dice. planRoll and applyMystery are tested directly for each tile rule, and the random
 * races check that every game ends on the top rung.
 */
#include "app/game/dazod_avuzod_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace vaylo {
namespace {

using ::testing::HasSubstr;

// Plays rounds the way the screen does, with dice from a script; waits and walks are taken at once.
struct RaceDriver {
    // The start time of 1000 is what a finished race later reports as startedAtMs.
    explicit RaceDriver(std::uint64_t seed = 7) : race(SeededRandom(seed)) { race.start(1000); }

    // One round; the die fails when the script runs dry.
    void round(bool dieAvailable = true) {
        // Every answer passes back the token from the request, because the rules ignore answers
        // with a token that does not match.
        RaceRequest next = race.rollRound(dieAvailable);
        while (next.kind != RaceRequest::Kind::none) {
            switch (next.kind) {
                case RaceRequest::Kind::rollDie:
                    rollRequests.push_back(next);
                    // An empty script becomes a die failure. Status goes into messages only after
                    // a successful roll, so messages[i] is the status after the i-th roll.
                    if (dice.empty()) {
                        next = race.dieFailed(next.round, "The die slipped. Tap to roll again.");
                    } else {
                        const int value = dice.front();
                        dice.pop_front();
                        next = race.dieRolled(next.round, value);
                        messages.push_back(race.status());
                    }
                    break;
                // Each walk request is one step of visible movement, so walkSteps counts the net
                // distance that was shown.
                case RaceRequest::Kind::walk:
                    ++walkSteps;
                    next = race.resume(next.round);
                    break;
                // Waits are skipped at once. The status is captured at that moment because texts
                // such as the momentum note appear only during the wait.
                case RaceRequest::Kind::wait:
                    waits.push_back(next.waitMs);
                    waitStatuses.push_back(race.status());
                    next = race.resume(next.round);
                    break;
                // Stores the result and clears next, which ends the loop.
                case RaceRequest::Kind::finished:
                    finish = next.finish;
                    next = {};
                    break;
                case RaceRequest::Kind::none:
                    break;
            }
        }
    }

    // Dice are appended, so leftover values carry into later rounds.
    void play(std::initializer_list<int> values, int rounds) {
        dice.insert(dice.end(), values);
        for (int i = 0; i < rounds; ++i) {
            round();
        }
    }

    DazodAvuzodRules race;
    std::deque<int> dice;
    std::vector<std::string> messages;
    std::vector<RaceRequest> rollRequests;
    std::vector<int> waits;
    std::vector<std::string> waitStatuses;
    int walkSteps = 0;
    // Set only when a finished request arrives.
    std::optional<RaceFinish> finish;
};

TEST(DazodAvuzodRules, BoardAndPrizes) {
    const auto& board = raceBoard();
    for (std::size_t i = 0; i < board.size(); ++i) {
        // Each tile records its own position, so board[i] is tile i.
        EXPECT_EQ(board[i].index, static_cast<int>(i));
    }
    EXPECT_EQ(board[0].effect, RaceTileEffect::start);
    EXPECT_EQ(board[24].effect, RaceTileEffect::finish);
    EXPECT_EQ(board[20].effect, RaceTileEffect::slide);
    EXPECT_EQ(board[20].amount, 4);
    EXPECT_EQ(board[18].effect, RaceTileEffect::rollAgain);
    EXPECT_EQ(racePrizes()[0], "Pick the weird option");
    EXPECT_EQ(racePrizes()[7], "Break the tie");
}

TEST(DazodAvuzodRules, RollRules) {
    struct Case {
        const char* what;
        RaceActor actor;
        int value;
        RacerStanding self;
        int otherRung;
        std::string message;
        RaceTileOutcome outcome;
    };
    const auto out = [](int rung, int shields, bool dbl, bool slow, bool swap, bool again,
                        std::string message) {
        return RaceTileOutcome{rung, shields, dbl, slow, swap, again, std::move(message)};
    };
    // Standing is {rung, shields, double pending, snared}; the outcome order follows the out
    // lambda above. Traces: a 1 always slips back three, clamped at 0, after any double or snare.
    // Double then snare turns 5 into 10 and back to 5. Halving rounds up, so 3 becomes 2. A lead
    // of 8 or more (11 - 3) adds +1, and a lead of 7 does not. Boost landings skip the tile they
    // land on. 21 + 6 stops at 24. A shield is spent on a slide but does not stop a snare.
    const std::vector<Case> cases = {
        {"shielded slip re-applies the rung",
         RaceActor::player,
         1,
         {5, 1, false, false},
         0,
         "You rolled 1. Shield blocked the slip. Shield picked up.",
         out(5, 1, false, false, false, false, "Shield picked up.")},
        {"slip to the start",
         RaceActor::player,
         1,
         {2, 0, false, false},
         0,
         "You rolled 1. Slip back three.",
         out(0, 0, false, false, false, false, "")},
        {"double spent on a slip",
         RaceActor::player,
         1,
         {4, 0, true, false},
         0,
         "You rolled 1. Double climb: 2. Slip back three.",
         out(1, 0, false, false, false, false, "")},
        {"double then snare",
         RaceActor::fate,
         5,
         {0, 0, true, true},
         0,
         "Fate rolled 5. Double climb: 10. Snared: climb halves to 5. Climb to 5. Shield picked "
         "up.",
         out(5, 1, false, false, false, false, "Shield picked up.")},
        {"snared slip",
         RaceActor::player,
         1,
         {4, 0, false, true},
         0,
         "You rolled 1. Snared: climb halves to 1. Slip back three.",
         out(1, 0, false, false, false, false, "")},
        {"snare rounds up",
         RaceActor::player,
         3,
         {0, 0, false, true},
         0,
         "You rolled 3. Snared: climb halves to 2. Climb to 2.",
         out(2, 0, false, false, false, false, "")},
        {"underdog surge at a lead of 8",
         RaceActor::player,
         4,
         {3, 0, false, false},
         11,
         "You rolled 4. Underdog surge +1. Climb to 8.",
         out(8, 0, false, false, false, false, "")},
        {"no surge at a lead of 7",
         RaceActor::player,
         4,
         {3, 0, false, false},
         10,
         "You rolled 4. Climb to 7. Slide -3.",
         out(4, 0, false, false, false, false, "Slide -3.")},
        {"a 1 never surges",
         RaceActor::player,
         1,
         {3, 0, false, false},
         20,
         "You rolled 1. Slip back three.",
         out(0, 0, false, false, false, false, "")},
        {"boost skips the shield",
         RaceActor::player,
         2,
         {1, 0, false, false},
         0,
         "You rolled 2. Climb to 3. Boost +2.",
         out(5, 0, false, false, false, false, "Boost +2.")},
        {"boost skips the mystery",
         RaceActor::player,
         2,
         {15, 0, false, false},
         0,
         "You rolled 2. Climb to 17. Boost +2.",
         out(19, 0, false, false, false, false, "Boost +2.")},
        {"climb past the top",
         RaceActor::player,
         6,
         {21, 0, false, false},
         0,
         "You rolled 6. Climb to 24.",
         out(24, 0, false, false, false, false, "")},
        {"shields do not stop the snare",
         RaceActor::fate,
         6,
         {4, 2, false, false},
         0,
         "Fate rolled 6. Climb to 10. Snared: next climb halves.",
         out(10, 2, false, true, false, false, "Snared: next climb halves.")},
        {"shield blocks a slide",
         RaceActor::player,
         3,
         {4, 1, false, false},
         0,
         "You rolled 3. Climb to 7. Shield blocked the slide.",
         out(7, 0, false, false, false, false, "Shield blocked the slide.")},
        {"double from 14",
         RaceActor::player,
         4,
         {10, 0, false, false},
         0,
         "You rolled 4. Climb to 14. Next roll doubles.",
         out(14, 0, true, false, false, false, "Next roll doubles.")},
        {"swap",
         RaceActor::player,
         2,
         {4, 0, false, false},
         9,
         "You rolled 2. Climb to 6. Swap! Trading places.",
         out(6, 0, false, false, true, false, "Swap! Trading places.")},
        {"roll again",
         RaceActor::player,
         2,
         {16, 0, false, false},
         0,
         "You rolled 2. Climb to 18.",
         out(18, 0, false, false, false, true, "")},
    };
    // A fresh rules object with a fixed seed per case, so each plan depends only on that case's
    // inputs.
    for (const Case& c : cases) {
        DazodAvuzodRules race{SeededRandom(1)};
        const RaceRollPlan plan = race.planRoll(c.actor, c.value, c.self, c.otherRung);
        EXPECT_EQ(plan.message, c.message) << c.what;
        EXPECT_EQ(plan.outcome, c.outcome) << c.what;
    }
}

TEST(DazodAvuzodRules, MysteryOutcomes) {
    std::set<int> seen;
    // applyMystery draws its choice with nextInt(5) from the same seeded generator, so replaying
    // the seed predicts k. The loop stops once all five outcomes have been seen.
    for (std::uint64_t seed = 0; seed < 200 && seen.size() < 5; ++seed) {
        const int k = SeededRandom(seed).nextInt(5);
        for (const int shields : {0, 1}) {
            DazodAvuzodRules race{SeededRandom(seed)};
            // Rung 19, no double pending, snared. The expected outcome keeps snared set, whatever
            // the mystery does.
            const RaceTileOutcome o = race.applyMystery(19, shields, false, true);
            RaceTileOutcome expected{19, shields, false, true, false, false, ""};
            switch (k) {
                case 0:
                    expected.rung = 22;  // its double does not apply this turn
                    expected.message = "Mystery boost +3.";
                    break;
                case 1:
                    // A shield cancels the mystery slide and is spent. Without one, the slide
                    // takes 19 down to 17.
                    if (shields > 0) {
                        expected.shields = 0;
                        expected.message = "Mystery slide blocked.";
                    } else {
                        expected.rung = 17;
                        expected.message = "Mystery slide -2.";
                    }
                    break;
                case 2:
                    expected.shields = shields + 1;
                    expected.message = "Mystery shield.";
                    break;
                case 3:
                    expected.doubleNext = true;
                    expected.message = "Mystery double.";
                    break;
                default:
                    expected.swap = true;
                    expected.message = "Mystery swap.";
                    break;
            }
            EXPECT_EQ(o, expected) << "k " << k << " shields " << shields;
        }
        seen.insert(k);
    }
    EXPECT_EQ(seen.size(), 5u);
}

TEST(DazodAvuzodRules, ARoundRollsPlayerThenFate) {
    // One round is the player's roll and then Fate's: 4 + 2 walk steps with a single 520 ms pause
    // between them. Only the player's die waits for a gesture. Two rolls bring the toast serial to
    // 2.
    RaceDriver driver;
    EXPECT_EQ(driver.race.status(), "Race Fate to the top.");
    driver.play({4, 2}, 1);
    const DazodAvuzodRules& race = driver.race;
    EXPECT_EQ(race.rung(RaceActor::player), 4);
    EXPECT_EQ(race.rung(RaceActor::fate), 2);
    EXPECT_EQ(race.shownRung(RaceActor::player), 4);
    EXPECT_EQ(race.shownRung(RaceActor::fate), 2);
    EXPECT_EQ(driver.walkSteps, 4 + 2);
    EXPECT_EQ(driver.waits, (std::vector<int>{520}));
    ASSERT_EQ(driver.rollRequests.size(), 2u);
    EXPECT_TRUE(driver.rollRequests[0].withGesture);
    EXPECT_EQ(driver.rollRequests[0].actor, RaceActor::player);
    EXPECT_FALSE(driver.rollRequests[1].withGesture);
    EXPECT_EQ(driver.rollRequests[1].actor, RaceActor::fate);
    EXPECT_EQ(race.lastRoll(), 2);
    EXPECT_EQ(race.rolls(RaceActor::player), 1);
    EXPECT_EQ(race.rolls(RaceActor::fate), 1);
    EXPECT_FALSE(race.rolling());
    EXPECT_EQ(race.turn(), RaceActor::player);
    EXPECT_EQ(race.status(), "Fate rolled 2. Climb to 2.");
    EXPECT_EQ(race.toastText(), std::optional<std::string>("Fate rolled 2"));
    EXPECT_EQ(race.toastActor(), RaceActor::fate);
    EXPECT_EQ(race.toastSerial(), 2);
}

TEST(DazodAvuzodRules, WalkShowsTheNetMoveAfterASlide) {
    RaceDriver driver;
    driver.play({4, 1, 3, 1}, 2);  // 4, then 7 slides back to 4: no walk for the second roll
    EXPECT_EQ(driver.race.rung(RaceActor::player), 4);
    EXPECT_EQ(driver.walkSteps, 4);
    // messages[2] is the player's second roll; Fate's 1 in between slipped from 0.
    EXPECT_EQ(driver.messages[2], "You rolled 3. Climb to 7. Slide -3.");
}

TEST(DazodAvuzodRules, SwapTradesPlacesAndEndsTheTurn) {
    RaceDriver driver;
    driver.play({1, 4, 1, 4, 1, 4}, 3);  // Fate climbs to 12, you stay on 0
    ASSERT_EQ(driver.race.rung(RaceActor::fate), 12);
    driver.waits.clear();
    // The player rolls 5 from 0 against Fate's 12. The lead of 12 adds the surge, so the climb
    // ends on 6, a swap tile. The expected pauses are 480 for the swap and then 520 before Fate.
    driver.play({5, 2}, 1);
    const DazodAvuzodRules& race = driver.race;
    EXPECT_EQ(driver.messages[6],
              "You rolled 5. Underdog surge +1. Climb to 6. Swap! Trading places.");
    EXPECT_EQ(driver.waits, (std::vector<int>{480, 520}));
    // You jumped to Fate's 12, Fate to your landing rung 6, then climbed 2 from there.
    EXPECT_EQ(race.rung(RaceActor::player), 12);
    EXPECT_EQ(race.rung(RaceActor::fate), 8);
    EXPECT_EQ(race.shownRung(RaceActor::player), 12);
    EXPECT_EQ(race.shownRung(RaceActor::fate), 8);
}

TEST(DazodAvuzodRules, MomentumRollsAgainAndItsFailureEndsTheRound) {
    RaceDriver driver;
    // Three rounds of 4 take the player to 12, while each of Fate's 1s keeps it at 0.
    driver.play({4, 1, 4, 1, 4, 1}, 3);
    ASSERT_EQ(driver.race.rung(RaceActor::player), 12);
    driver.waits.clear();
    driver.waitStatuses.clear();
    driver.play({6, 3, 1}, 1);  // 18 rolls again: 21; then Fate
    // The momentum pause is 420, and then 520 before Fate's roll. The player's rolls reach 5, as 3
    // + 2, and Fate's reach 4.
    EXPECT_EQ(driver.waits, (std::vector<int>{420, 520}));
    EXPECT_EQ(driver.messages[6], "You rolled 6. Climb to 18.");
    EXPECT_EQ(driver.waitStatuses.front(), "You rolled 6. Climb to 18. Momentum: You rolls again.");
    EXPECT_EQ(driver.messages[7], "You rolled 3. Climb to 21.");
    EXPECT_EQ(driver.race.rung(RaceActor::player), 21);
    EXPECT_EQ(driver.race.rolls(RaceActor::player), 5);
    EXPECT_EQ(driver.race.rolls(RaceActor::fate), 4);

    RaceDriver failing;
    failing.play({4, 1, 4, 1, 4, 1}, 3);
    failing.rollRequests.clear();
    // Only a 6 is scripted, so the momentum roll from 18 finds the script empty.
    failing.play({6}, 1);  // the momentum die fails: Fate does not roll this round
    // The two requests are the player's 6 and the player's momentum roll, which fails; Fate's roll
    // count stays at 3.
    ASSERT_EQ(failing.rollRequests.size(), 2u);
    EXPECT_EQ(failing.rollRequests[1].actor, RaceActor::player);
    EXPECT_FALSE(failing.race.rolling());
    EXPECT_EQ(failing.race.status(), "The die slipped. Tap to roll again.");
    EXPECT_EQ(failing.race.rolls(RaceActor::fate), 3);
}

TEST(DazodAvuzodRules, DieFailuresAndRefusedRounds) {
    RaceDriver driver;
    // With no die available, rollRound issues no request and the status says the launcher is
    // charging.
    driver.round(false);
    EXPECT_EQ(driver.race.status(), "Charging the die launcher...");
    EXPECT_FALSE(driver.race.rolling());
    EXPECT_TRUE(driver.rollRequests.empty());

    // The player's 3 lands on 3 and boosts to 5. Fate's die then fails on the empty script, so
    // Fate's roll count stays 0.
    driver.play({3}, 1);  // Fate's die fails: Fate loses the turn
    EXPECT_FALSE(driver.race.rolling());
    EXPECT_EQ(driver.race.rolls(RaceActor::fate), 0);
    EXPECT_EQ(driver.race.rung(RaceActor::player), 5);  // 3 boosts to 5

    // While a round is waiting for its die, nothing else starts and stale answers are ignored.
    DazodAvuzodRules race{SeededRandom(3)};
    race.start(0);
    const RaceRequest first = race.rollRound(true);
    ASSERT_EQ(first.kind, RaceRequest::Kind::rollDie);
    // While the first roll is pending, a second round returns none and start is refused. A default
    // token is ignored by both dieRolled and resume.
    EXPECT_EQ(race.rollRound(true).kind, RaceRequest::Kind::none);
    EXPECT_FALSE(race.start(5));
    EXPECT_EQ(race.dieRolled(RunGuard::Token(), 6).kind, RaceRequest::Kind::none);
    EXPECT_EQ(race.resume(RunGuard::Token()).kind, RaceRequest::Kind::none);
    EXPECT_EQ(race.rung(RaceActor::player), 0);
    // The matching token is accepted, and the climb of 2 returns a walk request.
    EXPECT_EQ(race.dieRolled(first.round, 2).kind, RaceRequest::Kind::walk);
    EXPECT_EQ(race.rung(RaceActor::player), 2);
}

TEST(DazodAvuzodRules, WholeRaceWonByThePlayer) {
    RaceDriver driver(11);
    // You: 4, 8, 12, 16 (shield), 20 (shield blocks the slide), then 26 stops at 24.
    driver.play({4, 1, 4, 1, 4, 1, 4, 1, 4, 1, 6}, 6);
    // Fate's 1s keep it at 0. The race ends during the player's sixth roll, so the history shows 6
    // rolls for the player and 5 for Fate.
    const DazodAvuzodRules& race = driver.race;
    EXPECT_EQ(driver.messages[8], "You rolled 4. Climb to 20. Shield blocked the slide.");
    ASSERT_TRUE(driver.finish.has_value());
    const RaceFinish& finish = *driver.finish;
    EXPECT_EQ(finish.winner, RaceActor::player);
    EXPECT_TRUE(race.finished());
    EXPECT_FALSE(race.rolling());
    EXPECT_EQ(race.rung(RaceActor::player), 24);
    EXPECT_EQ(race.winner(), std::optional<std::string>("You"));
    EXPECT_EQ(race.prize(), std::optional<std::string>(finish.prize));
    EXPECT_NE(std::find(racePrizes().begin(), racePrizes().end(), finish.prize),
              racePrizes().end());
    EXPECT_EQ(finish.status, "You reached the top: " + finish.prize + ".");
    EXPECT_EQ(race.status(), finish.status);
    EXPECT_EQ(finish.historyResult, finish.prize);
    EXPECT_EQ(finish.historyOptions,
              (std::vector<std::string>{"You 24", "Fate 0", "Your rolls 6", "Fate rolls 5"}));
    EXPECT_EQ(finish.startedAtMs, std::optional<std::int64_t>(1000));
    // After the finish, the start time lives only in the finish record; the race reports none and
    // one finish burst.
    EXPECT_FALSE(race.startedAtMs().has_value());
    EXPECT_EQ(race.finishBurst(), 1);

    // A finished race takes no more rounds until a new one starts.
    driver.dice = {5, 5};
    driver.round();
    EXPECT_EQ(driver.dice.size(), 2u);
    EXPECT_TRUE(driver.race.start(2000));
    EXPECT_FALSE(driver.race.finished());
    EXPECT_EQ(driver.race.rung(RaceActor::player), 0);
    EXPECT_EQ(driver.race.finishBurst(), 0);
    EXPECT_EQ(driver.race.status(), "Race Fate to the top.");
    EXPECT_EQ(driver.race.startedAtMs(), std::optional<std::int64_t>(2000));
}

TEST(DazodAvuzodRules, WholeRaceWonByFate) {
    RaceDriver driver(12);
    // The player's 1s keep it at 0 while Fate follows the same 4-step path as the player in the
    // previous test. Fate wins on the sixth round's second roll, so both sides have 6 rolls.
    driver.play({1, 4, 1, 4, 1, 4, 1, 4, 1, 4, 1, 4}, 6);
    ASSERT_TRUE(driver.finish.has_value());
    const RaceFinish& finish = *driver.finish;
    EXPECT_EQ(finish.winner, RaceActor::fate);
    EXPECT_EQ(driver.race.rung(RaceActor::fate), 24);
    EXPECT_EQ(finish.status, "Fate reached the top and claimed: " + finish.prize + ".");
    EXPECT_EQ(finish.historyResult, "Fate claimed " + finish.prize);
    EXPECT_EQ(finish.historyOptions,
              (std::vector<std::string>{"You 0", "Fate 24", "Your rolls 6", "Fate rolls 6"}));
    EXPECT_EQ(driver.race.winner(), std::optional<std::string>("Fate"));
}

// Any die sequence ends a race with a winner on the top rung, rungs staying on the board.
TEST(DazodAvuzodRules, RandomRacesFinish) {
    // For 300 seeds, each round gets eight fresh dice, and any that are unused are dropped. The
    // cap of 400 rounds keeps a stuck race from looping forever.
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
        RaceDriver driver(seed);
        SeededRandom dice(seed + 1000);
        int rounds = 0;
        while (!driver.finish && rounds < 400) {
            for (int i = 0; i < 8; ++i) {
                driver.dice.push_back(1 + dice.nextInt(6));
            }
            driver.round();
            driver.dice.clear();
            ++rounds;
            for (RaceActor actor : {RaceActor::player, RaceActor::fate}) {
                // After every round both rungs stay on the board, the shown rung has caught up
                // with the real one, and no roll is left pending.
                ASSERT_GE(driver.race.rung(actor), 0);
                ASSERT_LE(driver.race.rung(actor), 24);
                ASSERT_EQ(driver.race.shownRung(actor), driver.race.rung(actor));
            }
            ASSERT_FALSE(driver.race.rolling());
        }
        ASSERT_TRUE(driver.finish.has_value()) << seed;
        EXPECT_EQ(driver.race.rung(driver.finish->winner), 24);
    }
}

}  // namespace
}  // namespace vaylo
