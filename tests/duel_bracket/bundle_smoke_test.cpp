// The real bundle under X, used as a user would: the Duel card, DUEL, and the game played out to
// its winner; then the Bracket card, START BRACKET and seven taps to the champion. Both end in
// the stored history. Pointer input goes through xdotool; the window sits at (10, 10) with its
// 1280 by 720 size, so the cards and buttons are at fixed places.
#include "../runner_linux/bundle_user.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace vaylo::test;

TEST(DuelBracketBundle, DuelToItsWinnerAndBracketToItsChampion) {
    if (!xdotoolPresent())
        GTEST_SKIP() << "xdotool is missing";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess app;
    ASSERT_TRUE(startBundle(app, QStringLiteral(VAYLO_BUNDLE_PROGRAM), home.path()));
    pause(2500);

    click(490, 560);  // the Duel card
    pause(1500);
    click(169, 661);  // DUEL in the wide setup
    // Nobody strikes: the serve runs into one of the goals within a few seconds.
    ASSERT_TRUE(waitForHistory(home.path(), 1, 15000));
    auto history = historyIn(home.path());
    EXPECT_EQ(history[0]["type"], "duel");
    EXPECT_TRUE(history[0]["result"] == "Option A" || history[0]["result"] == "Option B");
    EXPECT_EQ(history[0]["options"], nlohmann::json::array({"Option A", "Option B"}));

    xdotool({"key", "Escape"});  // back to the hub
    pause(1200);
    click(800, 560);  // the Bracket card
    pause(1500);
    click(650, 530);  // START BRACKET with the eight sampled foods
    pause(1000);
    for (int match = 0; match < 7; ++match) {
        click(320, 268);  // the left card
        pause(700);
    }
    ASSERT_TRUE(waitForHistory(home.path(), 2, 10000));
    history = historyIn(home.path());
    EXPECT_EQ(history[0]["type"], "bracket");
    ASSERT_EQ(history[0]["options"].size(), 8u);
    EXPECT_EQ(history[0]["result"], history[0]["options"][0]);  // the left card won every match

    stopBundle(app);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
