// The real bundle under X with a window manager, left or closed while a screen's work is under
// way: a die rolling in Dazod Avuzod or Rizoz Azaz, the dice and the coin in the air, the wheel
// spinning. Leaving (Escape, the bar's back arrow) must keep the app running and answering;
// closing (Alt+F4, SIGTERM, SIGINT, SIGHUP) must exit 0 after the application was told it is
// detached, whatever moment of the work it comes at.
//
// Rows, chosen to keep the run within a few minutes: every screen left once mid-work and then
// closed (each close way in turn), and the close-way by delay grid on the two games, whose work
// (a roll, then the rules' waits and walks, or a second roll and the battle moments) lasts longest.
#include "bundle_close.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPoint>
#include <QRect>
#include <QThread>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vaylo::test;

// A screen with work to start, in places of a 1280 by 720 content (placeIn() puts them on the
// screen).
struct WorkScreen {
    const char* name;
    std::vector<QPoint> path;  // clicks from the home screen that open it
    QPoint start;              // starts the work
    QRect atRest;              // where the work's object rests until it moves
    QPoint reopen;             // on the screen that leaving it shows: opens another page
};

const QPoint kTimeWastersCard(1110, 550);
const QPoint kGridletTile(324, 165);
const QPoint kBackArrow(28, 27);

const WorkScreen kDazodAvuzod{"Dazod Avuzod",
                              {kTimeWastersCard, QPoint(949, 165)},
                              QPoint(639, 555),
                              QRect(609, 518, 62, 68),
                              kGridletTile};
const WorkScreen kRizozAzaz{"Rizoz Azaz",
                            {kTimeWastersCard, QPoint(319, 300), QPoint(639, 425)},
                            QPoint(1005, 630),
                            QRect(993, 616, 26, 30),
                            kGridletTile};
const WorkScreen kCoin{
    "the coin", {QPoint(169, 300)}, QPoint(639, 370), QRect(549, 305, 180, 60), kTimeWastersCard};
const WorkScreen kDice{"the dice",
                       {QPoint(167, 552), QPoint(389, 685)},
                       QPoint(1072, 643),
                       QRect(219, 310, 170, 180),
                       QPoint(389, 685)};
const WorkScreen kWheel{
    "the wheel", {QPoint(796, 240)}, QPoint(404, 350), QRect(239, 410, 120, 80), kTimeWastersCard};

// Opens the screen in the running `app`, starts its work and waits until it shows (its object
// moves: a start that missed would make the row a plain close), then for the row's `delayMs` into
// the work. A stage still loading takes no input, so the start is given again while nothing moves.
// `content` is where the window's content lies on the screen. False, with the failure added, when a
// step did not happen.
bool startWorkAndWait(const QProcess& app, const WorkScreen& screen, int delayMs, QRect& content) {
    if (!waitUntilStartedUp(app)) {
        ADD_FAILURE() << "the home screen did not settle";
        return false;
    }
    content = contentArea(app);
    if (content.isEmpty()) {
        ADD_FAILURE() << "no Vaylo window on the screen";
        return false;
    }
    activateWindow(app);
    // A game's setup gives way to its board, which keeps the bar and frame: a tenth of the
    // window changes on every step of the way.
    for (const QPoint& place : screen.path) {
        if (!clickUntilThePageChanges(placeIn(content, place), content, 0.1)) {
            ADD_FAILURE() << "a page on the way did not open";
            return false;
        }
    }
    // The work's object at rest: the stage has loaded and drawn it.
    const QRect atRest = placeIn(content, screen.atRest);
    if (!waitUntilStill(atRest)) {
        ADD_FAILURE() << "the work's object did not come to rest";
        return false;
    }
    const QImage lying = grabScreen(atRest);
    if (lying.isNull()) {
        ADD_FAILURE() << "no picture of the display";
        return false;
    }
    bool moving = false;
    const QDeadlineTimer deadline(kHangMs);
    while (!moving && !deadline.hasExpired()) {
        click(placeIn(content, screen.start));
        moving = changesWithin(lying, atRest, 0.1, kClickAnswerMs);
    }
    if (!moving) {
        ADD_FAILURE() << "the work did not start";
        return false;
    }
    // The row's moment into the work, not a wait for the app.
    QThread::msleep(static_cast<unsigned long>(delayMs));
    return true;
}

enum class Leave { escape, backArrow };

TEST_F(BundleClose, LeavingAScreenMidWorkKeepsTheAppAnsweringThenItClosesCleanly) {
    const struct {
        const WorkScreen& screen;
        Leave leave;
        int delayMs;
        EndBy thenEndBy;
    } rows[] = {
        {kDazodAvuzod, Leave::escape, 50, EndBy::windowManagerClose},
        {kDazodAvuzod, Leave::escape, 300, EndBy::sigterm},
        {kDazodAvuzod, Leave::escape, 900, EndBy::sigint},
        {kDazodAvuzod, Leave::backArrow, 300, EndBy::sighup},
        {kRizozAzaz, Leave::escape, 300, EndBy::windowManagerClose},
        {kCoin, Leave::escape, 300, EndBy::sigterm},
        {kDice, Leave::escape, 300, EndBy::sigint},
        {kWheel, Leave::escape, 300, EndBy::sighup},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.screen.name) + " left by " +
                     (row.leave == Leave::escape ? "Escape" : "the back arrow") + " " +
                     std::to_string(row.delayMs) + " ms into the work, then " +
                     nameOf(row.thenEndBy));
        expectCleanEnd(runAndEnd([&row](QProcess& app) {
            QRect content;
            if (!startWorkAndWait(app, row.screen, row.delayMs, content))
                return;
            const QImage working = grabScreen(content);
            if (row.leave == Leave::escape)
                xdotool({"key", "--clearmodifiers", "Escape"});
            else
                click(placeIn(content, kBackArrow));
            ASSERT_TRUE(changesWithin(working, content, 0.2, kHangMs)) << "the screen was not left";
            // The previous screen shows, settles and answers: a page opened from it appears.
            ASSERT_TRUE(waitUntilStill(content)) << "the screen shown after leaving did not settle";
            if (!stillRunning(app) || !windowShown(app)) {
                ADD_FAILURE() << "the app ended after leaving the screen";
                return;
            }
            const QImage left = grabScreen(content);
            click(placeIn(content, row.screen.reopen));
            EXPECT_TRUE(changesWithin(left, content, 0.2, kHangMs))
                << "the screen shown after leaving did not answer";
            ASSERT_TRUE(waitUntilStill(content)) << "the page opened did not settle";
            if (!stillRunning(app) || !windowShown(app)) {
                ADD_FAILURE() << "the app ended after a page was opened";
                return;
            }
            endRun(app, row.thenEndBy);
        }));
    }
}

TEST_F(BundleClose, ClosingWhileAGameRollsExitsZeroAtEveryMoment) {
    for (const WorkScreen* screen : {&kDazodAvuzod, &kRizozAzaz}) {
        for (const EndBy endBy :
             {EndBy::windowManagerClose, EndBy::sigterm, EndBy::sigint, EndBy::sighup}) {
            for (const int delayMs : {50, 300, 900}) {
                SCOPED_TRACE(std::string(screen->name) + " closed by " + nameOf(endBy) + " " +
                             std::to_string(delayMs) + " ms after the die began to move");
                expectCleanEnd(runAndEnd([screen, endBy, delayMs](QProcess& app) {
                    QRect content;
                    if (startWorkAndWait(app, *screen, delayMs, content))
                        endRun(app, endBy);
                }));
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
