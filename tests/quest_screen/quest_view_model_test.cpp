/*
 * Tests the quest screen's view-model helpers: hero card text, stats pills, room tiles, health-bar
 * colours, dice status lines, result-grid sizing and the stacked portrait layout. Each test calls
 * free functions with plain numbers or hero and room data and compares the returned strings, flags
 * or sizes, so no widget is created. The last test sweeps many window sizes so the layout's space
 * rules are checked across the whole range and not only at the sample points.
 */
#include "app/screens/games/rizoz_azaz/quest_view_model.h"

#include <gtest/gtest.h>

namespace vaylo::quest {
namespace {

// Hero 1 has two bonuses, d6 +1 and d20 +1. The compact summary keeps only the first of them,
// while the pills list every bonus.
TEST(QuestViewModel, HeroCardsNameTheFirstBonusCompactAndEveryBonusInFull) {
    const auto& heroes = questHeroes();
    EXPECT_EQ(heroSummary(heroes[0]), QString::fromUtf8("HP 8 • Sup 3 • d8 +1"));
    EXPECT_EQ(heroSummary(heroes[1]), QString::fromUtf8("HP 7 • Sup 4 • d6 +1"));
    EXPECT_EQ(heroSummary(heroes[2]), QString::fromUtf8("HP 7 • Sup 3 • d12 +2"));
    EXPECT_EQ(heroPills(heroes[1]), (QStringList{"HP 7", "Supply 4", "d6 +1", "d20 +1"}));

    // Hero 0's only bonus comes from clashBonus. With it at zero, both the summary and the pills
    // leave out the dice part instead of showing a +0.
    QuestHero plain = heroes[0];
    plain.clashBonus = 0;
    EXPECT_EQ(heroSummary(plain), QString::fromUtf8("HP 8 • Sup 3"));
    EXPECT_EQ(heroPills(plain), (QStringList{"HP 8", "Supply 3"}));
}

TEST(QuestViewModel, StatsBarHidesEmptyCountersOnlyWhenCompact) {
    // Keeps only each pill's text so whole bars compare as one list.
    const auto texts = [](const std::vector<Pill>& pills) {
        QStringList out;
        for (const Pill& p : pills)
            out << p.text;
        return out;
    };
    // From the expectations, the fields are room, room count, turn, HP, supply, then the spark,
    // renown, clues and guard counters, all zero here. In full mode Spark, Renown and Clues still
    // show at 0, but no Guard pill appears.
    StatsInput zero{2, 5, 3, 6, 1, 0, 0, 0, 0};
    // Compact mode shortens Turn to T and Supply to Sup, and it drops every zero counter.
    EXPECT_EQ(texts(statsPills(zero, true)), (QStringList{"Room 2/5", "T3", "HP 6", "Sup 1"}));
    EXPECT_EQ(texts(statsPills(zero, false)), (QStringList{"Room 2/5", "Turn 3", "HP 6", "Supply 1",
                                                           "Spark 0", "Renown 0", "Clues 0"}));
    // Spark 1, renown 4, clues 2 and guard 5. The bar places Guard right after Spark, even though
    // guard is the last field.
    StatsInput some{1, 5, 1, 8, 3, 1, 4, 2, 5};
    EXPECT_EQ(texts(statsPills(some, true)),
              (QStringList{"Room 1/5", "T1", "HP 8", "Sup 3", "Spark 1", "Guard 5", "Renown 4",
                           "Clues 2"}));
    // Only the room pill is expected to be highlighted; the turn pill next to it is not.
    EXPECT_TRUE(statsPills(some, true).front().highlighted);
    EXPECT_FALSE(statsPills(some, true)[1].highlighted);
}

TEST(QuestViewModel, RoomTilesAndHealthBars) {
    const QuestHero& hero = questHeroes()[0];
    // Once the run is won, each of the five tiles counts as done and none as current, so every
    // tile shows a check mark instead of the hero or a foe.
    for (int i = 0; i < 5; ++i) {
        const RoomTileState won = roomTileState(i, 4, true);
        EXPECT_TRUE(won.done);
        EXPECT_FALSE(won.current);
        EXPECT_EQ(roomTileMarker(questRooms()[std::size_t(i)], hero, won), QString::fromUtf8("✓"));
    }
    // The tile at the current index is current. It shows the hero's emoji and the caption "Here"
    // instead of the room's own text.
    const RoomTileState here = roomTileState(2, 2, false);
    EXPECT_TRUE(here.current);
    EXPECT_EQ(roomTileMarker(questRooms()[2], hero, here), QString::fromStdString(hero.emoji));
    EXPECT_EQ(roomTileCaption(questRooms()[2], here), "Here");
    // A tile ahead of the current one shows that room's foe emoji and its room caption.
    EXPECT_EQ(roomTileCaption(questRooms()[3], roomTileState(3, 2, false)), "Ember");
    EXPECT_EQ(roomTileMarker(questRooms()[3], hero, roomTileState(3, 2, false)),
              QString::fromStdString(questRooms()[3].foeEmoji));
    // Only these two sample points are pinned: 48 with the flag set is tight, and 72 without it is
    // not.
    EXPECT_TRUE(roomTileTight(48, true));
    EXPECT_FALSE(roomTileTight(72, false));

    // 35 % is the boundary: at it the low colour, just above the high one.
    EXPECT_EQ(foeHpColor(hpFraction(7, 20)), QColor::fromRgba(kAmberAccent));
    // 8/20 is 0.40, just above the boundary, so the foe bar takes the other colour.
    EXPECT_EQ(foeHpColor(hpFraction(8, 20)), QColor::fromRgba(kDeepOrangeAccent));
    // The hero bar uses its own palette: at the same 35 % it is red.
    EXPECT_EQ(heroHpColor(hpFraction(7, 20)), QColor::fromRgba(kRedAccent));
    // A zero maximum gives 0 instead of dividing by zero. Results are clamped to [0, 1]: 9/8
    // becomes 1.0 and -1/8 becomes 0.
    EXPECT_EQ(hpFraction(3, 0), 0.0);
    EXPECT_EQ(hpFraction(9, 8), 1.0);
    EXPECT_EQ(hpFraction(-1, 8), 0.0);

    // A preferred 150 with 400 available is kept as is. With 200 and the flag, the height drops to
    // 88. With 100 it drops to 48. A negative availability keeps the preferred 150.
    EXPECT_EQ(battleStageHeight(150, 400, false), 150);
    EXPECT_EQ(battleStageHeight(150, 200, true), 88);
    EXPECT_EQ(battleStageHeight(150, 100, false), 48);
    EXPECT_EQ(battleStageHeight(150, -1, false), 150);
}

TEST(QuestViewModel, DiceStatusFollowsTheRoll) {
    // Before any die has a value, the caller's fallback text is returned unchanged.
    EXPECT_EQ(diceStatus({}, "d8", "Key Imp", "Lantern Warden rolls D8."),
              "Lantern Warden rolls D8.");
    // With only the player's die in, the line shows its value and says the foe is still rolling.
    EXPECT_EQ(diceStatus({{"d8", 5}}, "d8", "Key Imp", "x"),
              QString::fromUtf8("You rolled 5  •  Key Imp rolling…"));
    // The "threat" entry is what the foe's half reads, 4 here. The player's half reads the entry
    // for the chosen approach's die.
    const Rolls all{{"d6", 2}, {"d8", 5}, {"d12", 9}, {"d20", 11}, {"threat", 4}};
    EXPECT_EQ(diceStatus(all, "d8", "Key Imp", "x"),
              QString::fromUtf8("You rolled 5  •  Key Imp rolled 4"));
    // A new approach between turns shows that die's value from the last turn.
    EXPECT_EQ(diceStatus(all, "d20", "Key Imp", "x"),
              QString::fromUtf8("You rolled 11  •  Key Imp rolled 4"));
    // The left pill waits for readiness and then names the die size. The right pill moves from
    // waking to tap to rolling.
    EXPECT_EQ(diceLeftPill(false, 8), "Loading dice");
    EXPECT_EQ(diceLeftPill(true, 8), "DICE d8");
    EXPECT_EQ(diceRightPill(false, false), "Waking");
    EXPECT_EQ(diceRightPill(true, false), "Tap die");
    EXPECT_EQ(diceRightPill(true, true), "Rolling");
}

TEST(QuestViewModel, ResultPanelRows) {
    struct Case {
        double width;
        int perRow;
        double height;
    };
    // 240 is the last width with three boxes per row, and 239 falls back to two. From 320 up there
    // are five per row, with shorter boxes: 64 instead of 76.
    for (const Case& c : {Case{300, 3, 76}, Case{240, 3, 76}, Case{239, 2, 76}, Case{320, 5, 64},
                          Case{600, 5, 64}}) {
        SCOPED_TRACE(c.width);
        const ResultGrid g = resultGrid(c.width);
        EXPECT_EQ(g.perRow, c.perRow);
        EXPECT_EQ(g.boxHeight, c.height);
        // Box widths plus the gaps between them must fill the given width exactly.
        EXPECT_NEAR(g.perRow * g.boxWidth + (g.perRow - 1) * g.gap, c.width, 1e-9);
    }
    // readouts(20) ends with the D20 label.
    EXPECT_EQ(readouts(20).back().label, "D20");
}

TEST(QuestViewModel, RunLayoutChoiceAndFlags) {
    // Landscape needs width above height, and a width of 800 is not enough. 900x1000 stays
    // portrait.
    EXPECT_TRUE(usesLandscape(900, 600));
    EXPECT_FALSE(usesLandscape(800, 600));
    EXPECT_FALSE(usesLandscape(900, 1000));
    // Setup goes compact when either the width is below 430 or the height is below 880.
    EXPECT_TRUE(setupCompact(500, 879));
    EXPECT_TRUE(setupCompact(429, 1000));
    EXPECT_FALSE(setupCompact(430, 880));

    // 380 wide is tight but not short. 690 high is short, and at 500 wide it is tight too.
    const StackedLayout narrow = stackedLayout(380, 1000);
    EXPECT_TRUE(narrow.tight);
    EXPECT_FALSE(narrow.isShort);
    const StackedLayout low = stackedLayout(500, 690);
    EXPECT_TRUE(low.isShort);
    EXPECT_TRUE(low.tight);
    // At 500x900 every section gets its normal size; see the existing note for the approach value.
    const StackedLayout roomy = stackedLayout(500, 900);
    EXPECT_FALSE(roomy.tight);
    EXPECT_EQ(roomy.stats, 58);
    EXPECT_EQ(roomy.map, 64);
    EXPECT_EQ(roomy.approach, 154);  // 0.19 * 888 clamped
    EXPECT_EQ(roomy.dice, 156);
    EXPECT_EQ(roomy.battle, 252);
    EXPECT_EQ(roomy.stage, 166);
    const StackedLayout tall = stackedLayout(700, 1200);
    EXPECT_TRUE(tall.tall);
    EXPECT_GE(tall.battle, 220);
    EXPECT_GE(tall.stage, 136);
}

// Whatever the window, the sections fit the height or the view scrolls; the dice panel keeps its
// floor, and the battle card gives way first.
TEST(QuestViewModel, StackedSectionsNeverCutTheDicePanel) {
    // Widths stay below 840 and heights run from 360 to 1300 in steps of 20, so each combination
    // goes through the stacked layout.
    for (double w : {320.0, 390.0, 600.0, 839.0})
        for (double h = 360; h <= 1300; h += 20) {
            SCOPED_TRACE(QStringLiteral("%1x%2").arg(w).arg(h).toStdString());
            const StackedLayout l = stackedLayout(w, h);
            // Five sections plus the four gaps between them. contentHeight then adds the vertical
            // padding at the top and the bottom.
            const double used = l.stats + l.map + l.battle + l.approach + l.dice + 4 * l.gap;
            EXPECT_NEAR(l.contentHeight, used + 2 * l.padV, 1e-9);
            // Scrolling is allowed only once battle, approach and dice all sit at their floors and
            // the content still overflows.
            if (l.scrolls) {
                EXPECT_GT(l.contentHeight, h);
                EXPECT_EQ(l.battle, kBattleFloor);
                EXPECT_EQ(l.approach, kApproachFloor);
                EXPECT_EQ(l.dice, kDiceFloor);
            } else {
                EXPECT_LE(l.contentHeight, h + 1e-9);
                EXPECT_GE(l.dice, kDiceFloor);
            }
            // Below its comfortable size (112 when short, 124 otherwise), the dice panel may
            // shrink only after the approach panel is already at its floor, unless the layout is
            // tall.
            if (l.dice < (l.isShort ? 112 : 124) && !l.tall) {
                EXPECT_EQ(l.approach, kApproachFloor);
            }
        }
    // A window just short of the minimums (490 in all) shrinks the battle card and nothing else.
    const StackedLayout l = stackedLayout(400, 490);
    // Dice and approach keep 112 and 108, and only the battle card gives up height, down to 148.
    EXPECT_FALSE(l.scrolls);
    EXPECT_EQ(l.dice, 112);
    EXPECT_EQ(l.approach, 108);
    EXPECT_EQ(l.battle, 148);
}

}  // namespace
}  // namespace vaylo::quest
