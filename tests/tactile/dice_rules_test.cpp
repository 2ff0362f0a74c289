/*
 * Checks the craps and cee-lo rule engines and the dice room catalogue against fixed tables of
 * inputs and expected display strings. Craps cases start from the come-out state, may force a
 * point, roll an outcome built from a total, and compare the next point, verdict and both texts;
 * they also confirm that rolling returns a new state and leaves the receiver as it was. Cee-lo
 * cases evaluate three faces and compare the hand kind, sorted faces, point, triple value and four
 * text renderings. Faces that are not three legal d6 values must raise TactileArgumentError, and
 * the room list must keep a fixed order.
 */
#include "app/game/cee_lo_roll.h"
#include "app/game/craps_game_state.h"
#include "app/game/dice_environment.h"
#include "app/game/dice_finish.h"
#include "app/tactile/tactile_errors.h"

#include <gtest/gtest.h>

namespace vaylo {
namespace {

// Splits a total into two faces, floor half then remainder: 7 gives {3, 4}, 11 gives {5, 6}, 2
// gives {1, 1} and 12 gives {6, 6}. Every total from 2 to 12 therefore lands on legal d6 faces,
// and the craps rules only look at the total.
DiceRollOutcome totalOf(int t) {
    return DiceRollOutcome({t / 2, t - t / 2});
}

TEST(CrapsGameState, FollowsTheRuleTable) {
    // An empty point means the come-out roll; nextPoint is the point the state should hold after
    // the roll.
    struct Case {
        std::optional<int> point;
        int total;
        std::optional<int> nextPoint;
        DiceGameVerdict verdict;
        const char* headline;
        const char* detail;
    };
    // On come-out, 7 and 11 win, 2 and 12 lose, and 4 sets the point without a verdict. Once a
    // point is set, rolling it again wins and 7 loses, while 2, 11 and 12, which decide a come-out
    // roll, only keep the game going.
    const Case cases[] = {
        {std::nullopt, 7, std::nullopt, DiceGameVerdict::win, "7 \u2014 natural!",
         "You win the come-out roll."},
        {std::nullopt, 11, std::nullopt, DiceGameVerdict::win, "11 \u2014 natural!",
         "You win the come-out roll."},
        {std::nullopt, 2, std::nullopt, DiceGameVerdict::loss, "2 \u2014 craps",
         "The come-out game is over."},
        {std::nullopt, 12, std::nullopt, DiceGameVerdict::loss, "12 \u2014 craps",
         "The come-out game is over."},
        {std::nullopt, 4, 4, DiceGameVerdict::unresolved, "Point is 4",
         "Roll 4 again before a 7 to win."},
        {4, 4, 4, DiceGameVerdict::win, "4 \u2014 point made!",
         "You hit the point before seven. You win."},
        {4, 7, 4, DiceGameVerdict::loss, "7 \u2014 seven out", "Seven arrived before the 4 point."},
        {4, 11, 4, DiceGameVerdict::unresolved, "11 \u2014 keep rolling", "The point is still 4."},
        {10, 2, 10, DiceGameVerdict::unresolved, "2 \u2014 keep rolling", "The point is still 10."},
        {10, 12, 10, DiceGameVerdict::unresolved, "12 \u2014 keep rolling",
         "The point is still 10."},
    };
    for (const auto& c : cases) {
        auto from = CrapsGameState::comeOut();
        from.point = c.point;
        // Copy taken before the roll so that the equality check below can prove roll does not
        // modify from.
        const auto before = from;
        const auto next = from.roll(totalOf(c.total));
        EXPECT_EQ(next.point, c.nextPoint) << c.headline;
        EXPECT_EQ(next.verdict, c.verdict) << c.headline;
        EXPECT_EQ(next.headline, c.headline);
        EXPECT_EQ(next.detail, c.detail);
        EXPECT_EQ(from, before);  // the receiver is unchanged
    }
    // The come-out state itself: no point, unresolved, and its own headline and hint.
    const auto start = CrapsGameState::comeOut();
    EXPECT_FALSE(start.point.has_value());
    EXPECT_EQ(start.verdict, DiceGameVerdict::unresolved);
    EXPECT_EQ(start.headline, "Come-out roll");
    EXPECT_EQ(start.detail, "7 or 11 wins. 2, 3, or 12 craps out.");
    // Enum names print as "Type.value", the same pattern used by every toString check in these
    // tests.
    EXPECT_EQ(toString(DiceGameMode::ceeLo), "DiceGameMode.ceeLo");
    EXPECT_EQ(toString(DiceGameVerdict::unresolved), "DiceGameVerdict.unresolved");
}

TEST(CeeLoRoll, RanksTheHands) {
    struct Case {
        std::vector<int> faces;
        CeeLoRollKind kind;
        std::vector<int> sorted;
        std::optional<int> point;
        std::optional<int> triple;
        const char* hero;
        const char* eyebrow;
        const char* description;
        const char* share;
    };
    // 4-5-6 and 1-2-3 are recognised in any order. Triples set tripleValue and leave point empty,
    // and a pair sets point to the unmatched die, which can be 1, as in 4-4-1. Faces with no pair,
    // no triple and no straight ask for a reroll. The triple-1 description reads "Three 1", not
    // "Three 1s".
    const Case cases[] = {
        {{5, 4, 6},
         CeeLoRollKind::instantWin,
         {4, 5, 6},
         {},
         {},
         "4 \u00B7 5 \u00B7 6",
         "4-5-6 \u00B7 INSTANT WIN",
         "The highest Cee-lo hand. You win.",
         "4 \u00B7 5 \u00B7 6 (4 \u00B7 5 \u00B7 6)"},
        {{3, 1, 2},
         CeeLoRollKind::instantLoss,
         {1, 2, 3},
         {},
         {},
         "1 \u00B7 2 \u00B7 3",
         "1-2-3 \u00B7 INSTANT LOSS",
         "The lowest Cee-lo hand. House rules may vary.",
         "1 \u00B7 2 \u00B7 3 (1 \u00B7 2 \u00B7 3)"},
        {{6, 6, 6},
         CeeLoRollKind::triple,
         {6, 6, 6},
         {},
         6,
         "TRIPLE 6",
         "TRIPS BEAT EVERY POINT",
         "Three 6s \u2014 higher trips beat lower trips.",
         "TRIPLE 6 (6 \u00B7 6 \u00B7 6)"},
        {{1, 1, 1},
         CeeLoRollKind::triple,
         {1, 1, 1},
         {},
         1,
         "TRIPLE 1",
         "TRIPS BEAT EVERY POINT",
         "Three 1 \u2014 higher trips beat lower trips.",
         "TRIPLE 1 (1 \u00B7 1 \u00B7 1)"},
        {{2, 5, 2},
         CeeLoRollKind::point,
         {2, 2, 5},
         5,
         {},
         "POINT 5",
         "POINT ESTABLISHED",
         "The unmatched die sets your point at 5.",
         "POINT 5 (2 \u00B7 2 \u00B7 5)"},
        {{6, 1, 1},
         CeeLoRollKind::point,
         {1, 1, 6},
         6,
         {},
         "POINT 6",
         "POINT ESTABLISHED",
         "The unmatched die sets your point at 6.",
         "POINT 6 (1 \u00B7 1 \u00B7 6)"},
        {{4, 4, 1},
         CeeLoRollKind::point,
         {1, 4, 4},
         1,
         {},
         "POINT 1",
         "POINT ESTABLISHED",
         "The unmatched die sets your point at 1.",
         "POINT 1 (1 \u00B7 4 \u00B7 4)"},
        {{2, 4, 6},
         CeeLoRollKind::reroll,
         {2, 4, 6},
         {},
         {},
         "ROLL AGAIN",
         "NO SCORE \u00B7 ROLL AGAIN",
         "No pair, trips, 1-2-3, or 4-5-6. Throw all three again.",
         "ROLL AGAIN (2 \u00B7 4 \u00B7 6)"},
        {{1, 3, 5},
         CeeLoRollKind::reroll,
         {1, 3, 5},
         {},
         {},
         "ROLL AGAIN",
         "NO SCORE \u00B7 ROLL AGAIN",
         "No pair, trips, 1-2-3, or 4-5-6. Throw all three again.",
         "ROLL AGAIN (1 \u00B7 3 \u00B7 5)"},
    };
    for (const auto& c : cases) {
        // Evaluated on a copy so the next check can confirm evaluate leaves its input order alone,
        // even though roll.faces comes back sorted.
        const auto argument = c.faces;
        const auto roll = CeeLoRoll::evaluate(argument);
        EXPECT_EQ(argument, c.faces);  // not reordered
        EXPECT_EQ(roll.kind, c.kind) << c.hero;
        EXPECT_EQ(roll.faces, c.sorted) << c.hero;
        EXPECT_EQ(roll.point, c.point) << c.hero;
        EXPECT_EQ(roll.tripleValue, c.triple) << c.hero;
        EXPECT_EQ(roll.heroText(), c.hero);
        EXPECT_EQ(roll.eyebrowText(), c.eyebrow);
        EXPECT_EQ(roll.description(), c.description);
        EXPECT_EQ(roll.shareText(), c.share);
    }
    EXPECT_EQ(toString(CeeLoRollKind::instantLoss), "CeeLoRollKind.instantLoss");
}

// Wrong counts (2, 4 or 0 faces) and faces outside 1 to 6 (0 and 7) all raise the same error,
// whose value is the input printed by listText.
TEST(CeeLoRoll, RefusesAnythingButThreeLegalFaces) {
    for (const std::vector<int>& faces :
         std::vector<std::vector<int>>{{1, 2}, {1, 2, 3, 4}, {0, 2, 3}, {1, 7, 3}, {}}) {
        try {
            CeeLoRoll::evaluate(faces);
            // Reached only when evaluate returns normally; the size tells which case failed to
            // throw.
            ADD_FAILURE() << faces.size();
        } catch (const TactileArgumentError& e) {
            EXPECT_EQ(e.name(), "rolledFaces");
            EXPECT_EQ(e.message(), "Cee-lo requires exactly three legal d6 faces");
            EXPECT_EQ(e.value(), listText(faces));
        }
    }
}

TEST(DiceEnvironment, ThreeRoomsInOrderWithTableFirst) {
    const auto& rooms = diceEnvironments();
    ASSERT_EQ(rooms.size(), 3u);
    EXPECT_EQ(rooms[0].id, "table");
    EXPECT_EQ(rooms[1].id, "street_cash");
    EXPECT_EQ(rooms[2].id, "cyber_rolls");
    // Compares addresses, so the default must be the first element of the same container and not a
    // copy of it.
    EXPECT_EQ(&defaultDiceEnvironment(), &rooms[0]);
    EXPECT_EQ(rooms[1].name, "Street Cash");
    // Exact equality on doubles holds because the expected values are the stored constants.
    EXPECT_EQ(rooms[1].alignmentX, 0.65);
    EXPECT_EQ(rooms[1].alignmentY, -0.2);
    EXPECT_EQ(rooms[1].accentColor, 0xFFB9FF4Au);
    EXPECT_EQ(rooms[2].asset, "assets/dice_themes/cyber_rolls.webp");
    EXPECT_EQ(rooms[0].emoji, "\u2663\uFE0F");
    EXPECT_EQ(toString(DiceFinish::classicWhite), "DiceFinish.classicWhite");
}

}  // namespace
}  // namespace vaylo
