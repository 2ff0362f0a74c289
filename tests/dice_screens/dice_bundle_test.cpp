// The real bundle under X with a window manager, as on a desktop: the dice roller thrown by a
// flick on its 3D table, then from the keyboard. Pointer and keys go through xdotool; places are
// taken in a 1280 by 720 content and put where the window's content lies (placeIn).
#include "../runner_linux/bundle_user.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace vaylo::test;

// A quick upward drag across the table, released while it moves.
void flickTheTable(const QRect& content) {
    const QPoint from = placeIn(content, QPoint(438, 550));
    QStringList steps = {"mousemove", QString::number(from.x()), QString::number(from.y()),
                         "mousedown", "1"};
    for (int i = 1; i <= 6; ++i)
        steps << "sleep"
              << "0.016"
              << "mousemove" << QString::number(from.x() + 4) << QString::number(from.y() - 35 * i);
    steps << "mouseup"
          << "1";
    xdotool(steps);
}

TEST(DiceBundle, AfterAFlickOnTheTableEnterThrowsAgain) {
    if (!xdotoolPresent())
        GTEST_SKIP() << "xdotool is missing";
    const WindowManager manager;
    if (!manager.present())
        GTEST_SKIP() << "openbox is missing";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess app;
    ASSERT_TRUE(startBundle(app, QStringLiteral(VAYLO_BUNDLE_PROGRAM), home.path()))
        << runReport(app);
    ASSERT_TRUE(waitUntilStartedUp(app)) << runReport(app);
    const QRect content = contentArea(app);

    ASSERT_TRUE(
        clickUntilThePageChanges(placeIn(content, QPoint(166, 532)), content));  // the Dice card
    // THROW 2d6: the roller over its room.
    ASSERT_TRUE(clickUntilThePageChanges(placeIn(content, QPoint(388, 665)), content));
    // A flick while the room still loads throws nothing; one that throws sets the dice moving on
    // the table, and the entry is stored once they come to rest.
    const QRect table = placeIn(content, QRect(140, 120, 600, 520));
    bool thrown = false;
    const QDeadlineTimer deadline(kHangMs);
    while (!thrown && !deadline.hasExpired()) {
        ASSERT_TRUE(waitUntilStill(content));
        const QImage lying = grabScreen(table);
        flickTheTable(content);
        thrown = changesWithin(lying, table, 0.02, kClickAnswerMs);
    }
    ASSERT_TRUE(thrown) << "no flick threw the dice";
    ASSERT_TRUE(waitForHistory(home.path(), 1));
    // The dice at rest and their result shown; Enter is then the roll button's.
    // (A flick that a loaded machine shows late is made again, so there may be two throws.)
    ASSERT_TRUE(waitUntilStill(content));
    const std::size_t thrownSoFar = historyIn(home.path()).size();
    xdotool({"key", "Return"});
    EXPECT_TRUE(waitForHistory(home.path(), thrownSoFar + 1))
        << "Enter after a flick threw nothing";

    stopBundle(app);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
