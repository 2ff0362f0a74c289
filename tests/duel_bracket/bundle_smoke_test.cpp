// The real bundle under X, used as a user would: the Duel card, DUEL, and the game played out to
// its winner; then the Bracket card, START BRACKET and seven taps to the champion. Both end in
// the stored history. Pointer input goes through xdotool; the cards and buttons are at fixed
// places of the window's content, wherever the window lies on the screen (placeIn).
#include "../runner_linux/bundle_user.h"

#include <QCoreApplication>
#include <QPoint>
#include <QRect>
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
    ASSERT_TRUE(startBundle(app, QStringLiteral(VAYLO_BUNDLE_PROGRAM), home.path()))
        << runReport(app);
    ASSERT_TRUE(waitUntilStartedUp(app)) << runReport(app);
    const QRect content = contentArea(app);

    ASSERT_TRUE(
        clickUntilThePageChanges(placeIn(content, QPoint(480, 550)), content));  // the Duel card
    ASSERT_TRUE(clickUntilThePageChanges(placeIn(content, QPoint(159, 651)),
                                         content));  // DUEL in the wide setup
    // Nobody strikes: the serve runs into one of the goals.
    ASSERT_TRUE(waitForHistory(home.path(), 1)) << runReport(app);
    auto history = historyIn(home.path());
    EXPECT_EQ(history[0]["type"], "duel");
    EXPECT_TRUE(history[0]["result"] == "Option A" || history[0]["result"] == "Option B");
    EXPECT_EQ(history[0]["options"], nlohmann::json::array({"Option A", "Option B"}));

    const QImage result = grabScreen(content);
    xdotool({"key", "Escape"});  // back to the hub
    ASSERT_TRUE(changesWithin(result, content, 0.3, kHangMs)) << "Escape did not leave the duel";
    ASSERT_TRUE(
        clickUntilThePageChanges(placeIn(content, QPoint(790, 550)), content));  // the Bracket card
    // START BRACKET with the eight sampled foods.
    ASSERT_TRUE(clickUntilThePageChanges(placeIn(content, QPoint(640, 542)), content));
    for (int match = 0; match < 7; ++match) {
        // The left card; the next match (or the champion) replaces the pair's names.
        ASSERT_TRUE(clickUntilThePageChanges(placeIn(content, QPoint(310, 258)), content, 0.005))
            << "match " << match;
    }
    ASSERT_TRUE(waitForHistory(home.path(), 2));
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
