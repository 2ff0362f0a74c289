/*
 * Tests DiceRollSession's three game modes: custom sets, Craps and Cee-lo. The Session helper
 * builds a session with a null third argument and the classic white finish, marks the stage ready,
 * and pairs beginThrow with reveal so that each test can feed chosen faces. The tests follow a
 * session through ready, in-flight and revealed states. Along the way they check button and status
 * text, game state across throws, history records, impact bursts, set changes and the glyph storm
 * look.
 */
#include "app/screens/dice/dice_roll_session.h"
#include "app/services/cosmetic_theme.h"

#include <gtest/gtest.h>

namespace vaylo {
namespace {

// The status titles put this em dash between the total and the verdict, as in "7 — natural!".
const QString kEmDash = QString(QChar(0x2014));

struct Session {
    // The stage is made ready at once because beginThrow refuses every throw until
    // setStageReady(true) has been called.
    explicit Session(DiceGameMode mode, std::optional<DiceSpec> spec = std::nullopt)
        : s(mode, std::move(spec), nullptr, DiceFinish::classicWhite) {
        s.setStageReady(true);
    }
    // Elapsed time in the record is end minus start, so the defaults give 1500 ms and 1000 to 2345
    // gives 1345. A refused throw fails the test, but reveal is still called.
    DiceRollRecord throwAndReveal(std::vector<int> faces, qint64 start = 1000, qint64 end = 2500) {
        EXPECT_TRUE(s.beginThrow(GestureStrength::tap(), start));
        return s.reveal(DiceRollOutcome(std::move(faces)), end);
    }
    DiceRollSession s;
};

// Each mode sets its own title, history type, environment, dice and prompts before any throw.
TEST(DiceRollSession, StartsPerMode) {
    struct Row {
        DiceGameMode mode;
        QString title, type, room, spec, button, hint;
    };
    // The hint names one die or several, as the set holds.
    const Row rows[] = {
        {DiceGameMode::custom, "Custom Dice", "dice", "table", "1d20", "ROLL d20",
         "Grab the die and throw it."},
        {DiceGameMode::craps, "Craps", "dice_craps", "table", "2d6", "START Craps",
         "Grab the dice and throw them."},
        {DiceGameMode::ceeLo, "Cee-lo", "dice_cee_lo", "street_cash", "3d6", "START Cee-lo",
         "Grab the dice and throw them."},
    };
    for (const Row& row : rows) {
        // A set handed to a game is ignored: the game's own dice are thrown.
        DiceRollSession s(row.mode, DiceSpec::d20(), nullptr, DiceFinish::classicWhite);
        SCOPED_TRACE(row.title.toStdString());
        EXPECT_EQ(s.modeTitle(), row.title);
        EXPECT_EQ(s.decisionType(), row.type);
        EXPECT_EQ(QString::fromStdString(s.environment().id), row.room);
        EXPECT_EQ(QString::fromStdString(s.spec().label()), row.spec);
        EXPECT_EQ(s.mainButtonLabel(), row.button);
        EXPECT_EQ(s.eyebrow(), "READY TO THROW");
        EXPECT_EQ(s.detailLine(), row.hint);
        EXPECT_FALSE(s.hasResult());
        EXPECT_EQ(s.shareResult(), "");
    }
    // With no set, custom falls back to one d6. The look key joins the environment id, the given
    // key and the finish name with colons.
    DiceRollSession custom(DiceGameMode::custom, std::nullopt, nullptr, DiceFinish::themed);
    EXPECT_EQ(custom.spec(), DiceSpec::d6());
    EXPECT_EQ(custom.mainButtonLabel(), "ROLL d6");
    EXPECT_EQ(custom.lookKey("classic"), "table:classic:themed");
}

// Covers the guards around beginThrow and what throwFailed undoes.
TEST(DiceRollSession, ThrowIsRefusedWhileNotReadyOrInFlight) {
    DiceRollSession s(DiceGameMode::craps, std::nullopt, nullptr, DiceFinish::classicWhite);
    // Refused before the stage is ready, and no game is begun by the refused call.
    EXPECT_FALSE(s.beginThrow(GestureStrength::tap(), 0));
    EXPECT_FALSE(s.gameActive());
    s.setStageReady(true);
    EXPECT_TRUE(s.beginThrow(GestureStrength::tap(), 0));
    EXPECT_EQ(s.mainButtonLabel(), "IN FLIGHT");
    EXPECT_EQ(s.eyebrow(), "ROLLING");
    // The badge upper-cases the set label and adds the flight state after a spaced bullet.
    EXPECT_EQ(s.arenaBadgeText(), QString::fromUtf8("2D6  \u2022  IN FLIGHT"));
    // A second throw while one is in flight is refused, and rollCount counts only the accepted
    // throw.
    EXPECT_FALSE(s.beginThrow(GestureStrength::tap(), 0));
    EXPECT_EQ(s.rollCount(), 1);
    // A refused or failed throw: ready again, the game begun for it stays on its come-out.
    s.throwFailed();
    EXPECT_FALSE(s.rolling());
    EXPECT_FALSE(s.abandonedInFlight());
    EXPECT_TRUE(s.gameActive());
    EXPECT_EQ(s.crapsState(), CrapsGameState::comeOut());
    EXPECT_EQ(s.mainButtonLabel(), "ROLL 2d6");
    EXPECT_EQ(s.resultCount(), 0);
}

// Follows one come-out win, a point game that sevens out, and a fresh come-out after it.
TEST(DiceRollSession, CrapsNaturalEndsTheGameAndDoublesSetAPoint) {
    Session t(DiceGameMode::craps);
    // 3 and 4 total 7 on the come-out, which wins and ends the game at once.
    const DiceRollRecord record = t.throwAndReveal({3, 4}, 1000, 2345);
    EXPECT_EQ(t.s.statusTitle(), "7 " + kEmDash + " natural!");
    EXPECT_EQ(t.s.statusDetail(), "You win the come-out roll.");
    EXPECT_EQ(t.s.statusTone(), DiceGameTone::win);
    EXPECT_FALSE(t.s.gameActive());
    EXPECT_EQ(t.s.mainButtonLabel(), "START Craps");
    EXPECT_EQ(record.historyType, "dice_craps");
    // History shows the faces joined by plus signs, then the total, then the set label in
    // brackets.
    EXPECT_EQ(record.historyResult, "3 + 4 = 7 (2d6)");
    // optionCount equals the number of dice thrown.
    EXPECT_EQ(record.optionCount, 2);
    EXPECT_EQ(record.elapsedMs, 1345);
    EXPECT_EQ(t.s.eyebrow(), "YOU ROLLED");
    EXPECT_EQ(t.s.resultHero(), "7");
    EXPECT_EQ(t.s.detailLine(), "3 + 4 = 7");

    // The next throw starts a new game; doubles 3 and 3 set a point of 6 and celebrate.
    const DiceRollRecord doubles = t.throwAndReveal({3, 3});
    EXPECT_EQ(t.s.crapsState().point, 6);
    EXPECT_EQ(t.s.statusTitle(), "Point is 6");
    EXPECT_EQ(t.s.statusTone(), DiceGameTone::neutral);
    EXPECT_TRUE(t.s.gameActive());
    EXPECT_EQ(t.s.mainButtonLabel(), "ROLL 2d6");
    EXPECT_EQ(t.s.celebration(), QString("MATCHING DICE!"));
    EXPECT_TRUE(doubles.celebrate);

    // Seven out: red, and the following throw is a fresh come-out.
    t.throwAndReveal({5, 2});
    EXPECT_EQ(t.s.statusTitle(), "7 " + kEmDash + " seven out");
    EXPECT_EQ(t.s.statusDetail(), "Seven arrived before the 6 point.");
    EXPECT_EQ(t.s.statusTone(), DiceGameTone::loss);
    EXPECT_FALSE(t.s.gameActive());
    // After the seven out, 2 and 2 set a point of 4 on a new come-out. resultCount has counted all
    // four reveals.
    t.throwAndReveal({2, 2});
    EXPECT_EQ(t.s.crapsState().point, 4);
    EXPECT_EQ(t.s.resultCount(), 4);
}

// Follows Cee-lo hands: an instant win, a no-score reroll, a point, a loss and trips.
TEST(DiceRollSession, CeeLoHands) {
    Session t(DiceGameMode::ceeLo);
    EXPECT_EQ(t.s.statusTitle(), "Throw three dice");
    // The faces arrive as 6, 4, 5. The hero and eyebrow show them sorted, and the history keeps
    // the throw order in brackets.
    const DiceRollRecord win = t.throwAndReveal({6, 4, 5});
    EXPECT_EQ(t.s.eyebrow(), QString::fromUtf8("4-5-6 \u00B7 INSTANT WIN"));
    EXPECT_EQ(t.s.celebration(), QString::fromUtf8("4-5-6 \u00B7 INSTANT WIN"));
    EXPECT_EQ(t.s.resultHero(), QString::fromUtf8("4 \u00B7 5 \u00B7 6"));
    // The 4-5-6 win raises jackpotCount to 1.
    EXPECT_EQ(t.s.jackpotCount(), 1);
    EXPECT_TRUE(win.celebrate);
    EXPECT_EQ(win.historyType, "dice_cee_lo");
    EXPECT_EQ(win.historyResult, QString::fromUtf8("4 \u00B7 5 \u00B7 6 (6-4-5)"));
    EXPECT_EQ(win.optionCount, 3);
    EXPECT_EQ(t.s.statusTone(), DiceGameTone::win);
    EXPECT_FALSE(t.s.gameActive());

    // A hand with no score keeps the game active and asks for another 3d6 throw.
    const DiceRollRecord reroll = t.throwAndReveal({2, 5, 3});
    EXPECT_EQ(t.s.eyebrow(), QString::fromUtf8("NO SCORE \u00B7 ROLL AGAIN"));
    EXPECT_FALSE(reroll.celebrate);
    EXPECT_TRUE(t.s.gameActive());
    EXPECT_EQ(t.s.mainButtonLabel(), "ROLL 3d6");
    EXPECT_EQ(t.s.statusTone(), DiceGameTone::neutral);
    EXPECT_EQ(reroll.historyResult, "ROLL AGAIN (2-5-3)");

    // 6, 6 and 2 make a pair whose odd die, 2, becomes the point. The share text sorts the faces
    // to 2 · 6 · 6, while the history keeps 6-6-2.
    const DiceRollRecord point = t.throwAndReveal({6, 6, 2});
    EXPECT_EQ(point.historyResult, "POINT 2 (6-6-2)");
    EXPECT_EQ(t.s.shareResult(), QString::fromUtf8("POINT 2 (2 \u00B7 6 \u00B7 6)"));
    EXPECT_EQ(t.s.shareSubtitle(), "The unmatched die sets your point at 2.");
    EXPECT_EQ(t.s.detailLine(), "The unmatched die sets your point at 2.");
    // A pair is a point hand, not a matching-dice celebration.
    EXPECT_FALSE(point.celebrate);

    // 1, 3 and 2 score as a loss.
    t.throwAndReveal({1, 3, 2});
    EXPECT_EQ(t.s.statusTone(), DiceGameTone::loss);
    // Trips celebrate, yet jackpotCount stays at 1, so only the earlier 4-5-6 counted as a
    // jackpot.
    t.throwAndReveal({5, 5, 5});
    EXPECT_EQ(t.s.celebration(), QStringLiteral("TRIPS BEAT EVERY POINT"));
    EXPECT_EQ(t.s.jackpotCount(), 1);
}

// Each row gives a custom set, its faces, and the expected celebration, history and share
// subtitle.
TEST(DiceRollSession, CustomCelebrationsAndRecords) {
    struct Row {
        DiceSpec spec;
        std::vector<int> faces;
        std::optional<QString> celebration;
        QString history;
        QString subtitle;
    };
    // The top face of a d20 celebrates. Equal faces on different die kinds read "MATCHED FACES!"
    // and on the same kind "MATCHING DICE!". A one-die subtitle is just the set label; with
    // several dice, the faces follow a middle dot.
    const Row rows[] = {
        {DiceSpec::d20(), {20}, QString("MAX ROLL!"), "20 = 20 (1d20)", "1d20"},
        {DiceSpec::d20(), {19}, std::nullopt, "19 = 19 (1d20)", "1d20"},
        {DiceSpec::mixed({DieKind::d6, DieKind::d20}),
         {4, 4},
         QString("MATCHED FACES!"),
         "4 + 4 = 8 (1d6 + 1d20)",
         QString::fromUtf8("1d6 + 1d20 \u00B7 4 + 4")},
        {DiceSpec::twoD6(),
         {4, 4},
         QString("MATCHING DICE!"),
         "4 + 4 = 8 (2d6)",
         QString::fromUtf8("2d6 \u00B7 4 + 4")},
        {DiceSpec::twoD6(),
         {3, 5},
         std::nullopt,
         "3 + 5 = 8 (2d6)",
         QString::fromUtf8("2d6 \u00B7 3 + 5")},
        {DiceSpec::d6(), {4}, std::nullopt, "4 = 4 (1d6)", "1d6"},
    };
    for (const Row& row : rows) {
        Session t(DiceGameMode::custom, row.spec);
        SCOPED_TRACE(row.history.toStdString());
        const DiceRollRecord record = t.throwAndReveal(row.faces);
        EXPECT_EQ(t.s.celebration(), row.celebration);
        // The eyebrow shows the celebration when there is one, and otherwise "YOU ROLLED".
        EXPECT_EQ(t.s.eyebrow(), row.celebration.value_or("YOU ROLLED"));
        EXPECT_EQ(record.historyType, "dice");
        EXPECT_EQ(record.historyResult, row.history);
        EXPECT_EQ(t.s.shareSubtitle(), row.subtitle);
        EXPECT_FALSE(t.s.gameActive());
    }
}

// Impacts during a throw give bursts only when far enough apart in ticks, up to a fixed number per
// throw.
TEST(DiceRollSession, ImpactBurstsAreSpacedAndCapped) {
    Session t(DiceGameMode::custom);
    ASSERT_TRUE(t.s.beginThrow(GestureStrength::tap(), 0));
    // The first impact of a throw always gives a burst, here at (0.78, 0.2).
    const auto first = t.s.impact(32, 0, false);
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->x(), 0.78);
    EXPECT_DOUBLE_EQ(first->y(), 0.2);
    int shown = 1;
    // Forty ticks with an impact on each tick still add only three bursts, which caps a throw at
    // four.
    for (int tick = 0; tick < 40; ++tick) {
        t.s.tick();
        if (t.s.impact(0, -34, false))
            ++shown;
    }
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(t.s.burstCount(), 4);
    // Two ticks (0.10 s) are too close; three (0.15 s) are enough.
    Session u(DiceGameMode::custom);
    ASSERT_TRUE(u.s.beginThrow(GestureStrength::tap(), 0));
    ASSERT_TRUE(u.s.impact(0, 0, false));
    u.s.tick();
    u.s.tick();
    EXPECT_FALSE(u.s.impact(0, 0, false));
    u.s.tick();
    // Once three ticks have passed, an impact of -100 places its burst at y -0.38.
    const auto later = u.s.impact(0, -100, false);
    ASSERT_TRUE(later);
    EXPECT_DOUBLE_EQ(later->y(), -0.38);
    Session reduced(DiceGameMode::custom);
    ASSERT_TRUE(reduced.s.beginThrow(GestureStrength::tap(), 0));
    // With the third argument true, not even the first impact gives a burst.
    EXPECT_FALSE(reduced.s.impact(0, 0, true));
}

// Checks which selection changes clear a shown result.
TEST(DiceRollSession, NewSetClearsTheResultAndTheSameSetKeepsIt) {
    Session t(DiceGameMode::custom, DiceSpec::twoD6());
    t.throwAndReveal({2, 2});
    const DiceEnvironment& cyber = diceEnvironmentById("cyber_rolls");
    // Same spec with a new finish and environment: the result and its celebration stay, and the
    // finish and environment switch.
    t.s.applySelection({DiceSpec::twoD6(), DiceFinish::themed, &cyber});
    EXPECT_TRUE(t.s.hasResult());
    EXPECT_EQ(t.s.celebration(), QString("MATCHING DICE!"));
    EXPECT_EQ(t.s.finish(), DiceFinish::themed);
    EXPECT_EQ(&t.s.environment(), &cyber);
    // A different set clears the result and the celebration and returns to the ready prompt.
    t.s.applySelection(
        {DiceSpec::mixed({DieKind::d8, DieKind::d6}), DiceFinish::classicWhite, &cyber});
    EXPECT_FALSE(t.s.hasResult());
    EXPECT_FALSE(t.s.celebration());
    EXPECT_EQ(t.s.eyebrow(), "READY TO THROW");
    // The set card lists d6 before d8, though d8 was given first. The range runs from 1 + 1 = 2 to
    // 6 + 8 = 14.
    EXPECT_EQ(t.s.setCardText(), QString::fromUtf8("SET  1D6 + 1D8  \u00B7  RANGE 2\u201314"));
    EXPECT_EQ(t.s.mainButtonLabel(), "ROLL 1d6 + 1d8");
}

// Checks glyph storm strength, colours and seed, the vortex per look key, die colours and the app
// bar subtitle.
TEST(DiceRollSession, GlyphStormAndLook) {
    const CosmeticTheme& theme = cosmeticThemeCatalogue().front();
    Session table(DiceGameMode::custom);
    // On the table environment with no throw under way, intensity is zero even with the second
    // flag true.
    EXPECT_EQ(table.s.glyphStormIntensity(false, true, 0.9), 0.0);
    GestureStrength hard{GestureKind::flick, GestureTier::hard, 0.84, 2, {0, -1}};
    ASSERT_TRUE(table.s.beginThrow(hard, 0));
    // A hard flick in flight gives 0.5. The first flag true forces zero.
    EXPECT_NEAR(table.s.glyphStormIntensity(false, false, 0.18), 0.5, 1e-12);
    EXPECT_EQ(table.s.glyphStormIntensity(true, false, 0.18), 0.0);
    EXPECT_EQ(table.s.glyphStormColors(theme).size(), 4u);

    Session street(DiceGameMode::ceeLo);
    // Street cash with no throw: zero when the second flag is false, and 0.16 + 0.64 × 0.5 = 0.48
    // when it is true.
    EXPECT_EQ(street.s.glyphStormIntensity(false, false, 0.5), 0.0);
    EXPECT_DOUBLE_EQ(street.s.glyphStormIntensity(false, true, 0.5), 0.16 + 0.32);
    GestureStrength soft{GestureKind::drag, GestureTier::soft, 0.25, 0.2, {0, -1}};
    ASSERT_TRUE(street.s.beginThrow(soft, 0));
    // In a throw, the gesture strength 0.25 takes the third argument's place: 0.16 + 0.64 × 0.25 =
    // 0.32.
    EXPECT_DOUBLE_EQ(street.s.glyphStormIntensity(false, false, 0.18), 0.16 + 0.64 * 0.25);
    EXPECT_EQ(street.s.glyphStormColors(theme).front(), QColor::fromRgba(0xFFB9FF4A));
    // The expected seed is 18 × 17 + 3 × 23 + 1 × 31 = 406.
    EXPECT_EQ(street.s.glyphStormSeed(), 18 * 17 + 3 * 23 + 1 * 31);
    EXPECT_TRUE(street.s.showsVortex("neon"));
    EXPECT_FALSE(street.s.showsVortex("classic"));

    DiceRollSession themed(DiceGameMode::custom, DiceSpec::d8(), nullptr, DiceFinish::themed);
    // The themed finish takes the theme's colour for the die's face count (8 for a d8). The
    // classic white finish gives every die kind kClassicWhiteDieColor.
    EXPECT_EQ(themed.diceColors(theme).at(DieKind::d8), theme.diceColorValue(8));
    EXPECT_EQ(street.s.diceColors(theme).at(DieKind::d20), kClassicWhiteDieColor);
    // The subtitle shows an emoji, then the environment and finish names in upper case, split by a
    // spaced bullet.
    EXPECT_EQ(street.s.appBarSubtitle(),
              QString::fromUtf8("\U0001F4B8  STREET CASH  \u2022  CLASSIC WHITE"));
}

}  // namespace
}  // namespace vaylo
