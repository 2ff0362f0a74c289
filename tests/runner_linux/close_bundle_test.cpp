// The real bundle under X with a window manager, ended each way a desktop session ends it: the
// window manager's close (Alt+F4 through openbox, which sends WM_DELETE_WINDOW), SIGTERM as a
// logout sends it, SIGINT from a terminal and SIGHUP when that terminal closes; also right after a
// modal was dismissed, and with quit signals arriving while a close is being carried out. Every run
// must exit with 0, and the application's lifecycle observer must have been told "detached" (its
// log line) exactly once.
#include "bundle_close.h"
#include "look_pause.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QRect>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using namespace vaylo::test;

// When a row ends the run: as soon as the window is mapped, or once start-up has finished (the
// home screen painted and holding still).
enum class Moment { asSoonAsShown, startedUp };

Ending runAndEndAt(EndBy endBy, Moment moment) {
    return runAndEnd([endBy, moment](QProcess& app) {
        if (moment == Moment::startedUp) {
            EXPECT_TRUE(waitUntilStartedUp(app)) << "the home screen did not settle";
        }
        endRun(app, endBy);
    });
}

TEST_F(BundleClose, EveryWayASessionEndsExitsZeroAfterTellingTheAppItIsDetached) {
    const struct {
        const char* how;
        EndBy endBy;
        Moment moment;
    } rows[] = {
        {"closed by the window manager as soon as shown", EndBy::windowManagerClose,
         Moment::asSoonAsShown},
        {"closed by the window manager once started up", EndBy::windowManagerClose,
         Moment::startedUp},
        {"SIGTERM, as a logout sends it", EndBy::sigterm, Moment::startedUp},
        {"SIGINT, as a terminal's Ctrl+C sends it", EndBy::sigint, Moment::startedUp},
        {"SIGHUP, as a closed terminal sends it", EndBy::sighup, Moment::startedUp},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        expectCleanEnd(runAndEndAt(row.endBy, row.moment));
    }
}

// The home bar's title in a 1280 by 720 content, white on the home screen; a modal's barrier dims
// all that lies below it, the bar included, to under half its brightness.
const QRect kHomeTitle(579, 10, 150, 35);

// Each modal the home screen opens, dismissed with Escape and the window closed at once or a few
// frames later. Dismissing starts the modal's closing work (timers, animations, deferred
// deletions); whatever of it is still pending when the window closes must not crash the exit.
// Each run first sees the modal open: a click that misses its button would make it a plain close.
TEST_F(BundleClose, ClosingRightAfterAModalIsDismissedExitsZero) {
    // Places of the home bar's and the first card's buttons in a 1280 by 720 content.
    const struct {
        const char* modal;
        std::optional<QPoint> opener;  // none: the modal opens by itself at start-up
    } modals[] = {
        {"a home card's (i) dialog", QPoint(299, 111)},
        {"the themes sheet", QPoint(1251, 27)},
        {"the about-and-legal sheet", QPoint(1204, 27)},
        {"the damaged-data notice", std::nullopt},
    };
    for (const auto& modal : modals) {
        for (const char* gapSeconds : {"0", "0.01", "0.03", "0.06"}) {
            SCOPED_TRACE(std::string(modal.modal) + ", closed " + gapSeconds + " s after");
            const auto damageSavedData = [](const QString& home) {
                QDir().mkpath(home + "/.local/share/vaylo");
                QFile file(home + "/.local/share/vaylo/preferences.json");
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("{\"history_entries\": ");
            };
            const Ending ending = runAndEnd(
                [&modal, gapSeconds](QProcess& app) {
                    ASSERT_TRUE(waitUntilStartedUp(app)) << "the window did not settle";
                    const QRect content = contentArea(app);
                    ASSERT_FALSE(content.isEmpty()) << "no Vaylo window on the screen";
                    const QRect homeTitle = placeIn(content, kHomeTitle);
                    activateWindow(app);
                    if (modal.opener) {
                        const QImage before = grabScreen(homeTitle);
                        EXPECT_GE(brightestGrey(before), 200) << "the home screen was not shown";
                        click(placeIn(content, *modal.opener));
                    }
                    // The barrier dims the home title once the modal shows.
                    const QDeadlineTimer deadline(kHangMs);
                    QImage shown = grabScreen(homeTitle);
                    while (!shown.isNull() && brightestGrey(shown) > 150 &&
                           !deadline.hasExpired()) {
                        pauseBetweenLooks(20);
                        shown = grabScreen(homeTitle);
                    }
                    EXPECT_FALSE(shown.isNull()) << "no picture of the display";
                    EXPECT_LE(brightestGrey(shown), 150) << "the modal was not shown";
                    // Its opening has finished once the window's picture holds still.
                    EXPECT_TRUE(waitUntilStill(content)) << "the modal did not settle";
                    // One xdotool run, so the gap between the two keys is its own sleep.
                    xdotool({"key", "--clearmodifiers", "Escape", "sleep", gapSeconds, "key",
                             "--clearmodifiers", "alt+F4"});
                },
                modal.opener ? std::function<void(const QString&)>() : damageSavedData);
            expectCleanEnd(ending);
        }
    }
}

// A quit signal may arrive at any moment of a shutdown, up to the very end of the process: the
// window manager's close and a burst of signals start together, a signal every 0.2 ms until the
// process has ended. Whichever ends the run first, the others arrive while it shuts down.
TEST_F(BundleClose, QuitSignalsDuringTheShutdownStillExitZero) {
    for (const EndBy endBy : {EndBy::sigterm, EndBy::sigint, EndBy::sighup}) {
        SCOPED_TRACE(nameOf(endBy));
        expectCleanEnd(runAndEnd([endBy](QProcess& app) {
            ASSERT_TRUE(waitUntilStartedUp(app)) << "the home screen did not settle";
            activateWindow(app);
            // Started, not waited for: it presses Alt+F4 while the signals go out.
            QProcess close;
            close.setProcessChannelMode(QProcess::MergedChannels);
            startOwned(close, QStringLiteral("xdotool"), {"key", "--clearmodifiers", "alt+F4"});
            const QDeadlineTimer deadline(kHangMs);
            while (app.state() != QProcess::NotRunning && !deadline.hasExpired()) {
                endRun(app, endBy);
                QThread::usleep(200);
                app.waitForFinished(0);
            }
            if (!close.waitForFinished(kHangMs))
                ADD_FAILURE() << "xdotool's Alt+F4 did not end";
            endOwned(close);
        }));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
