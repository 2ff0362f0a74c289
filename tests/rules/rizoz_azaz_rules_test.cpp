/*
 * Tests the dice quest rules: the hero, approach and room tables, each hero's starting counters,
 * die label parsing, final titles, single turns and whole runs. `resolveTurn` works on counters
 * passed in and returns new counters, lines and an outcome without touching the run. `resolveRoom`
 * works on the run itself and moves its counters, log and status on. The helpers look up table
 * rows by id and build rolls and counters, so each case states only what it changes.
 */
#include "app/game/rizoz_azaz_rules.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vaylo {
namespace {

using Lines = std::vector<std::string>;

// Throws instead of returning a default, so a mistyped id fails the test at once instead of
// testing the wrong row.
const QuestApproach& approach(const std::string& id) {
    for (const QuestApproach& a : questApproaches()) {
        if (a.id == id) {
            return a;
        }
    }
    throw std::runtime_error("no approach " + id);
}

const QuestHero& hero(const std::string& id) {
    for (const QuestHero& h : questHeroes()) {
        if (h.id == id) {
            return h;
        }
    }
    throw std::runtime_error("no hero " + id);
}

// Arguments in `QuestRolls` order: d6, d8, d12, d20, then the foe's threat roll.
QuestRolls rolls(int d6, int d8, int d12, int d20, int threat) {
    return QuestRolls{d6, d8, d12, d20, threat};
}

// Counters of a run in room `roomIndex` with the foe at full health unless changed.
QuestCounters inRoom(const RizozAzazRules& rules, int roomIndex) {
    // Starts from the run's live counters, so hero stats and supplies come from the chosen hero.
    // Only the room and the foe's health are replaced.
    QuestCounters counters = rules.counters();
    counters.roomIndex = roomIndex;
    counters.enemyHp = questRooms()[static_cast<std::size_t>(roomIndex)].foeHp;
    return counters;
}

TEST(RizozAzazRules, Tables) {
    ASSERT_EQ(questHeroes().size(), 3u);
    ASSERT_EQ(questApproaches().size(), 4u);
    ASSERT_EQ(questRooms().size(), 5u);
    EXPECT_EQ(RizozAzazRules::initialHero().name, "Lantern Warden");
    EXPECT_EQ(questRooms()[4].foe, "Crown Wraith");
    EXPECT_EQ(questRooms()[4].threatDie, 20);
    EXPECT_EQ(questRooms()[3].foeHp, 12);
    EXPECT_EQ(approach("dare").clashBonus, 1);
    EXPECT_EQ(approach("wonder").die, "d12");
    EXPECT_EQ(hero("seeker").dareBonus, 1);
}

TEST(RizozAzazRules, RunStartsPerHero) {
    struct Case {
        const char* id;
        int hp;
        int supplies;
        int spark;
    };
    // Each hero's HP is also its maximum at the start. Every run begins in room 0 against a 7 HP
    // foe on turn 1.
    for (const Case& c :
         {Case{"warden", 8, 3, 0}, Case{"seeker", 7, 4, 0}, Case{"spark", 7, 3, 1}}) {
        RizozAzazRules rules;
        rules.selectHero(hero(c.id));
        rules.start();
        EXPECT_EQ(rules.hp(), c.hp) << c.id;
        EXPECT_EQ(rules.maxHp(), c.hp);
        EXPECT_EQ(rules.supplies(), c.supplies);
        EXPECT_EQ(rules.spark(), c.spark);
        EXPECT_EQ(rules.roomIndex(), 0);
        EXPECT_EQ(rules.clues(), 0);
        EXPECT_EQ(rules.guard(), 0);
        EXPECT_EQ(rules.renown(), 0);
        EXPECT_EQ(rules.enemyHp(), 7);
        EXPECT_EQ(rules.enemyMaxHp(), 7);
        EXPECT_EQ(rules.turn(), 1);
        // Right after `start`, the log holds only the entry line.
        EXPECT_EQ(rules.log(), Lines{hero(c.id).name + " enters the first room."});
        EXPECT_EQ(rules.status(), "Tap the die to face the Key Imp.");
    }
}

TEST(RizozAzazRules, DieSidesAndTitles) {
    struct Sides {
        const char* label;
        int sides;
    };
    for (const Sides& c : {Sides{"d6", 6}, Sides{"d8", 8}, Sides{"d12", 12}, Sides{"d20", 20},
                           Sides{"x10", 10}, Sides{"dx", 6}, Sides{"d", 6}, Sides{"", 6},
                           Sides{"d1 2", 6}, Sides{"d99999999999", 6}}) {
        // Labels "d6", "d8", "d12" and "d20" read as their sides, and "x10" still reads 10. A
        // missing, non-digit, spaced or overflowing number falls back to 6.
        EXPECT_EQ(RizozAzazRules::sidesForDieLabel(c.label), c.sides) << c.label;
    }
    // 18 and up is Mythic, 12 to 17 Bright, below 12 Scrappy. A lost run is a Forced Retreat
    // whatever its renown.
    EXPECT_EQ(RizozAzazRules::finalTitle(true, 18), "Mythic Clear");
    EXPECT_EQ(RizozAzazRules::finalTitle(true, 17), "Bright Clear");
    EXPECT_EQ(RizozAzazRules::finalTitle(true, 12), "Bright Clear");
    EXPECT_EQ(RizozAzazRules::finalTitle(true, 11), "Scrappy Clear");
    EXPECT_EQ(RizozAzazRules::finalTitle(false, 40), "Forced Retreat");
}

TEST(RizozAzazRules, PerfectDareClearsTheRoomWithoutTheBentRenown) {
    RizozAzazRules rules;
    rules.selectApproach(approach("dare"));
    // A d20 of 20 gives the perfect strike line. `resolveRoom` then applies the turn to the run,
    // unlike `resolveTurn`.
    const QuestTurnResult turn = rules.resolveRoom(rolls(1, 1, 1, 20, 6));
    EXPECT_EQ(turn.damage, 14);  // 1 + 4 + 1 + 3, then + 5
    EXPECT_EQ(turn.outcome, QuestTurnOutcome::nextRoom);
    EXPECT_FALSE(turn.heroHit);
    EXPECT_EQ(turn.lines, (Lines{"Perfect fate strike.", "Dare dealt 14 damage.",
                                 "Cleared Moss Gate. +2 renown.", "Dare loot: supply and spark."}));
    // Renown ends at 4 although the clear line names only +2. Dare loot raises supplies from 3 to
    // 4 and spark from 0 to 1.
    EXPECT_EQ(rules.renown(), 4);
    EXPECT_EQ(rules.supplies(), 4);
    EXPECT_EQ(rules.spark(), 1);
    EXPECT_EQ(rules.roomIndex(), 1);
    // After the clear, the run moves to room 1 with that room's foe at full health, 9, and the
    // turn count stays at 1.
    EXPECT_EQ(rules.enemyHp(), 9);
    EXPECT_EQ(rules.turn(), 1);
    EXPECT_EQ(rules.status(), "Room 2: Mirror Shade.");
    // The turn's lines come first, then the defeat and the room opening, with the earlier entry
    // line pushed to the back.
    EXPECT_EQ(rules.log(), (Lines{"Perfect fate strike.", "Dare dealt 14 damage.",
                                  "Cleared Moss Gate. +2 renown.", "Dare loot: supply and spark.",
                                  "Key Imp defeated.", "Room 2 opens.",
                                  "Lantern Warden enters the first room."}));

    QuestCounters withClue = rules.counters();
    withClue.clues = 1;
    // The clue adds 1 to the same perfect strike: 14 + 1 = 15, and the clue is used up.
    const QuestTurnResult clued = rules.resolveTurn(withClue, rolls(1, 1, 1, 20, 1));
    EXPECT_EQ(clued.damage, 15);
    EXPECT_EQ(clued.lines[1], "Spent a clue for +1 damage.");
    EXPECT_EQ(clued.counters.clues, 0);
}

// One turn from given counters: the lines it logs and the counters it leaves.
TEST(RizozAzazRules, TurnExamples) {
    // `setup` changes the counters before the turn. The fields after `outcome` are the counters
    // expected after it.
    struct Case {
        const char* what;
        const char* heroId;
        const char* approachId;
        int roomIndex;
        void (*setup)(QuestCounters&);
        QuestRolls rolls;
        Lines lines;
        QuestTurnOutcome outcome;
        int hp;
        int guard;
        int supplies;
        int spark;
        int enemyHp;
    };
    const std::vector<Case> cases = {
        {"stumbling dare gets backlash",
         "warden",
         "dare",
         0,
         [](QuestCounters&) {},
         rolls(1, 1, 1, 1, 1),
         {"Dare stumbled.", "Dare dealt 1 damage.", "Dare backlash added 1 damage.",
          "Key Imp hit for 2."},
         QuestTurnOutcome::fightGoesOn,
         6,
         0,
         3,
         0,
         6},
        {"backlash lands through a full guard block",
         "warden",
         "dare",
         0,
         [](QuestCounters& c) { c.guard = 2; },
         rolls(1, 1, 1, 1, 1),
         {"Dare stumbled.", "Dare dealt 1 damage.", "Guard blocked 1.",
          "Dare backlash added 1 damage.", "Key Imp hit for 1."},
         QuestTurnOutcome::fightGoesOn,
         7,
         1,
         3,
         0,
         6},
        {"wonder fizzles at zero spark",
         "warden",
         "wonder",
         0,
         [](QuestCounters&) {},
         rolls(1, 1, 3, 1, 5),
         {"Wonder fizzled.", "Wonder dealt 1 damage.", "Key Imp hit for 2."},
         QuestTurnOutcome::fightGoesOn,
         6,
         0,
         3,
         0,
         6},
        {"failed wonder still patches in the fifth room",
         "warden",
         "wonder",
         4,
         [](QuestCounters& c) {
             // With 1 spark the failed wonder still patches 1 HP, and the foe's hit of 1 takes it
             // away again: 5 + 1 - 1 = 5.
             c.spark = 1;
             c.hp = 5;
         },
         rolls(1, 1, 8, 1, 1),
         {"Spark patched 1 HP.", "Wonder dealt 4 damage.", "Crown Wraith hit for 1."},
         QuestTurnOutcome::fightGoesOn,
         5,
         0,
         3,
         1,
         12},
        {"scout guard above 5 blocks in full",
         "warden",
         "scout",
         4,
         [](QuestCounters& c) { c.guard = 5; },
         rolls(6, 1, 1, 1, 18),
         {"Scout found a weak spot. +2 guard.", "Scout dealt 4 damage.", "Guard blocked 5.",
          "Crown Wraith missed."},
         QuestTurnOutcome::fightGoesOn,
         8,
         2,
         3,
         0,
         12},
        {"guard cut to 5 after the turn",
         "warden",
         "scout",
         0,
         [](QuestCounters& c) { c.guard = 5; },
         rolls(5, 1, 1, 1, 1),
         {"Scout found a weak spot. +2 guard.", "Scout dealt 3 damage.", "Guard blocked 1.",
          "Key Imp missed."},
         QuestTurnOutcome::fightGoesOn,
         8,
         5,
         3,
         0,
         4},
        {"scout edge dodges one",
         "warden",
         "scout",
         1,
         [](QuestCounters&) {},
         rolls(4, 1, 1, 1, 7),
         {"Scout found a weak spot. +2 guard.", "Scout dealt 3 damage.", "Guard blocked 2.",
          "Scout edge dodged 1.", "Mirror Shade missed."},
         QuestTurnOutcome::fightGoesOn,
         8,
         0,
         3,
         0,
         6},
        {"missed scout without supplies",
         "warden",
         "scout",
         0,
         [](QuestCounters& c) { c.supplies = 0; },
         rolls(1, 1, 1, 1, 6),
         {"Scout missed, but kept moving.", "Scout dealt 1 damage.", "Guard blocked 1.",
          "Key Imp hit for 1."},
         QuestTurnOutcome::fightGoesOn,
         7,
         0,
         0,
         0,
         6},
        {"missed scout spends a supply",
         "warden",
         "scout",
         0,
         [](QuestCounters&) {},
         rolls(1, 1, 1, 1, 1),
         {"Scout missed. Spent supply for cover.", "Scout dealt 1 damage.", "Guard blocked 1.",
          "Key Imp missed."},
         QuestTurnOutcome::fightGoesOn,
         8,
         0,
         2,
         0,
         6},
        {"supplies soften a strike of 3 left after guard",
         "warden",
         "clash",
         3,
         [](QuestCounters& c) { c.guard = 1; },
         rolls(1, 1, 1, 1, 10),
         {"Clash glanced off.", "Clash dealt 3 damage.", "Guard blocked 1.",
          "Supply softened the blow.", "Vault Fiend hit for 2."},
         QuestTurnOutcome::fightGoesOn,
         6,
         0,
         2,
         0,
         9},
        {"supplies leave a strike of 2 alone",
         "warden",
         "clash",
         3,
         [](QuestCounters& c) { c.guard = 2; },
         rolls(1, 1, 1, 1, 10),
         {"Clash glanced off.", "Clash dealt 3 damage.", "Guard blocked 2.",
          "Vault Fiend hit for 2."},
         QuestTurnOutcome::fightGoesOn,
         6,
         0,
         3,
         0,
         9},
        {"clash with a spark charge",
         "warden",
         "clash",
         0,
         [](QuestCounters& c) { c.spark = 2; },
         rolls(1, 6, 1, 1, 1),
         {"Clash cracked Key Imp.", "Spark charged the hit.", "Clash dealt 8 damage.",
          "Cleared Moss Gate. +2 renown.", "Recovered a supply."},
         QuestTurnOutcome::nextRoom,
         8,
         0,
         4,
         1,
         9},
        {"cleared room heals at most 3",
         "warden",
         "wonder",
         0,
         [](QuestCounters& c) {
             // The 4 damage clears a 2 HP foe. The rest heal is capped at 3, so HP goes from 3 to
             // 6, not back up to 8.
             c.hp = 3;
             c.enemyHp = 2;
         },
         rolls(1, 1, 6, 1, 20),
         {"Wonder sparked. Magic damage up.", "Wonder dealt 4 damage.",
          "Cleared Moss Gate. +2 renown.", "Banked a spark.", "Caught your breath. +3 HP."},
         QuestTurnOutcome::nextRoom,
         6,
         0,
         3,
         2,
         9},
        {"the hero falls",
         "seeker",
         "clash",
         4,
         [](QuestCounters& c) { c.hp = 2; },
         rolls(1, 1, 1, 1, 20),
         {"Clash glanced off.", "Clash dealt 2 damage.", "Supply softened the blow.",
          "Crown Wraith hit for 4."},
         QuestTurnOutcome::lost,
         0,
         0,
         3,
         0,
         14},
        {"the fifth foe falls",
         "spark",
         "wonder",
         4,
         [](QuestCounters& c) { c.enemyHp = 3; },
         rolls(1, 1, 12, 1, 20),
         {"Wonder sparked. Magic damage up.", "Spark patched 1 HP.", "Wonder dealt 7 damage.",
          "Cleared Crown Door. +5 renown.", "Banked a spark."},
         QuestTurnOutcome::won,
         7,
         0,
         3,
         3,
         0},
    };
    // A fresh run for every case, so the heroes and approaches chosen in one case cannot leak into
    // another.
    for (const Case& c : cases) {
        RizozAzazRules rules;
        rules.selectHero(hero(c.heroId));
        rules.selectApproach(approach(c.approachId));
        rules.start();
        // Counters for the case's room with the foe at full health, then changed by the case's own
        // setup.
        QuestCounters counters = inRoom(rules, c.roomIndex);
        c.setup(counters);
        const QuestTurnResult turn = rules.resolveTurn(counters, c.rolls);
        EXPECT_EQ(turn.lines, c.lines) << c.what;
        EXPECT_EQ(turn.outcome, c.outcome) << c.what;
        EXPECT_EQ(turn.counters.hp, c.hp) << c.what;
        EXPECT_EQ(turn.counters.guard, c.guard) << c.what;
        EXPECT_EQ(turn.counters.supplies, c.supplies) << c.what;
        EXPECT_EQ(turn.counters.spark, c.spark) << c.what;
        EXPECT_EQ(turn.counters.enemyHp, c.enemyHp) << c.what;
        // `heroHit` must be true exactly when the last line reports a hit, and false on a miss or
        // a clear.
        EXPECT_EQ(turn.heroHit, c.lines.back().find(" hit for ") != std::string::npos) << c.what;
        // Computing a turn leaves the run alone.
        EXPECT_EQ(rules.counters(), inRoom(rules, 0)) << c.what;
    }
}

TEST(RizozAzazRules, WholeQuestWon) {
    RizozAzazRules rules;
    rules.selectApproach(approach("dare"));
    rules.start();
    // Perfect rolls each turn. The loop stops on won or lost, and the cap of 10 turns keeps a
    // fault from looping for ever.
    std::vector<QuestTurnOutcome> outcomes;
    for (int turn = 0;
         turn < 10 && (outcomes.empty() || (outcomes.back() != QuestTurnOutcome::won &&
                                            outcomes.back() != QuestTurnOutcome::lost));
         ++turn) {
        outcomes.push_back(rules.resolveRoom(rolls(1, 1, 1, 20, 1)).outcome);
    }
    using O = QuestTurnOutcome;
    // Rooms 0 to 3 each fall in one turn. The fifth foe needs two turns, so six turns in all.
    EXPECT_EQ(outcomes, (std::vector<O>{O::nextRoom, O::nextRoom, O::nextRoom, O::nextRoom,
                                        O::fightGoesOn, O::won}));
    EXPECT_EQ(rules.roomIndex(), 4);
    EXPECT_EQ(rules.enemyHp(), 0);
    EXPECT_EQ(rules.status(), "The Crown Door opens.");
    EXPECT_EQ(rules.log().size(), 6u);
    // Adds up to 29: the clear awards of the five rooms plus 2 for each of the six perfect turns.
    EXPECT_EQ(rules.renown(), 2 + 3 + 3 + 4 + 5 + 6 * 2);
    EXPECT_EQ(RizozAzazRules::finalTitle(true, rules.renown()), "Mythic Clear");
    EXPECT_EQ(rules.supplies(), 6);  // dare loot on every clear, capped at 6
    EXPECT_EQ(rules.hp(), 8);        // the only strike (1) was healed back
}

TEST(RizozAzazRules, WholeQuestLost) {
    RizozAzazRules rules;
    rules.selectApproach(approach("dare"));
    rules.start();
    // A d20 of 1 against threat 6 stumbles, and the backlash adds to the foe's strike on the hero
    // instead of dealing damage to the foe.
    const QuestTurnResult first = rules.resolveRoom(rolls(1, 1, 1, 1, 6));
    EXPECT_EQ(first.outcome, QuestTurnOutcome::fightGoesOn);
    // 8 HP less a hit of 3. The foe drops only from 7 to 6.
    EXPECT_EQ(rules.hp(), 5);
    EXPECT_EQ(rules.log().front(), "Turn 1: Dare rolled 1 vs threat 6.");
    EXPECT_EQ(rules.status(), "Key Imp: 6/7 HP. Pick the next die.");
    rules.resolveRoom(rolls(1, 1, 1, 1, 6));
    EXPECT_EQ(rules.log().size(), 7u);
    EXPECT_EQ(rules.log().front(), "Turn 2: Dare rolled 1 vs threat 6.");
    // HP goes 8, 5, 2 and then 0 on the third hit of 3, so HP stops at 0 instead of going
    // negative.
    const QuestTurnResult last = rules.resolveRoom(rolls(1, 1, 1, 1, 6));
    EXPECT_EQ(last.outcome, QuestTurnOutcome::lost);
    EXPECT_EQ(rules.hp(), 0);
    EXPECT_EQ(rules.turn(), 3);
    // The foe loses 1 per turn: 7, 6, 5, 4.
    EXPECT_EQ(rules.enemyHp(), 4);
    EXPECT_EQ(rules.status(), "Key Imp forced a retreat.");
    EXPECT_EQ(rules.log(), (Lines{"Dare stumbled.", "Dare dealt 1 damage.",
                                  "Dare backlash added 1 damage.", "Key Imp hit for 3.",
                                  "Turn 2: Dare rolled 1 vs threat 6.", "Dare stumbled."}));
    EXPECT_EQ(RizozAzazRules::finalTitle(false, rules.renown()), "Forced Retreat");

    // `start` again resets the hero's HP and leaves only the entry line in the log.
    rules.start();
    EXPECT_EQ(rules.hp(), 8);
    EXPECT_EQ(rules.log().size(), 1u);
}

}  // namespace
}  // namespace vaylo
