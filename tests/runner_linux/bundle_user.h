// Driving the real bundle under X the way a user does: start build/bundle/vaylo with its own
// home folder, wait for its window, click through xdotool, and read the history it stores.
// Every step waits on what the screen shows (the window mapped, a page painted and holding still,
// a page that changed after a click), never for a set time: a loaded machine only makes a step
// take longer. The deadlines (kHangMs) only end a run that hangs.
#pragma once

#include "screen_grab.h"
#include "tests/support/hang.h"

#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace vaylo::test {

// Starts `program` so that neither it nor anything it starts outlives this test, however the test
// ends: a failed assertion or an exception, an exit, a crash, ctest's timeout, the test program
// killed by SIGKILL, the QProcess destroyed while it runs. The QProcess runs vaylo_owned_run
// (owned_run.c), a child subreaper with `program` as its child: everything `program` forks stays
// below it, also what forks twice into a session of its own (a session-bus launch, xdg-open), and
// is ended with the program, or when this test program closes its channel to the run or dies.
// The QProcess's pid is the run's front, not the program's (programPid() gives that); the
// signals a test sends it to end the program (TERM, INT, HUP, QUIT, USR1, USR2) go on to the
// program, and it ends as the program ended, with its exit code or the signal that ended it.
// Its process group is its own, and its output goes to its own pipes, never to this program's
// (ctest's) standard output or error. Returns once the program runs, or could not run.
void startOwned(QProcess& process, const QString& program, const QStringList& arguments);

// Ends an owned process: SIGTERM to the program, then, if it has not ended within kHangMs, the
// program and everything below it at once.
void endOwned(QProcess& process);

// The pid of the program an owned process runs (0 when it could not run): the one its windows
// name as theirs.
qint64 programPid(const QProcess& process);

// Runs xdotool to its end, kHangMs at most (a run that hangs is ended); its exit code, -1 when it
// could not run or hung. What it wrote goes to `output` when given.
int runXdotool(const QStringList& arguments, QString* output = nullptr);

inline bool xdotoolPresent() {
    return runXdotool({"version"}) == 0;
}

inline void xdotool(const QStringList& arguments) {
    QString output;
    ASSERT_EQ(runXdotool(arguments, &output), 0)
        << arguments.join(' ').toStdString() << ": " << output.toStdString();
}

// A click at a place on the screen; a place off the screen is the test's failure (xdotool would
// click at the nearest edge instead).
void click(int x, int y);

inline void click(QPoint place) {
    click(place.x(), place.y());
}

// Starts the program with `home` as its home folder, its standard output and error merged on its
// pipe; true once its window is mapped. The waits, for the process to start and for its window,
// end only at the hang deadline; on false, runReport() says how far it got.
bool startBundle(QProcess& app, const QString& program, const QString& home);

void stopBundle(QProcess& app);

// What the running program has written so far, read off its pipe now, left in place for later
// reads: a test that waits on the screen reads nothing meanwhile, so a failure's message reads it
// here.
std::string outputSoFar(QProcess& app);

// For a failed wait's message: whether the program still runs, or how it ended (its exit code,
// or the signal that ended it), and what it has written so far.
std::string runReport(QProcess& app);

// The xdotool search for the window of the running `app` alone: its title and its process, so a
// window another run left on the display (one still going away as its process ends) never counts.
QStringList windowSearchOf(const QProcess& app);

// Whether the running `app` has its Vaylo window mapped on the display.
bool windowShown(const QProcess& app);

// Whether the process still runs (its end noticed without waiting for it).
bool stillRunning(QProcess& app);

// A window manager on the test's display for the holder's lifetime: openbox, unless the display
// already has one (openbox then exits at once, and the one there does the job). Ready once the
// display has a manager, so a window mapped next is managed.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    // False without openbox, or when the display got no manager.
    bool present() const { return m_present; }

private:
    QProcess m_process;
    bool m_present = false;
};

// Where the window's content lies on the screen: where the window manager put it, or at (10, 10)
// without one; its size is the window's (1280 by 720, or less where the screen is smaller, as on
// a 1280x1024 screen). Grabs of it are clipped to the screen. Empty when `app` shows no window.
QRect contentArea(const QProcess& app);

// Tests give their places in a 1280 by 720 content, its top-left corner at (0, 0). placeIn() puts
// such a place where it lies on the screen in `content`: moved by the content's corner, and in
// proportion where the window is smaller than that (its pages lay out the same way at a slightly
// smaller size). So no place depends on the screen's size or the window manager.
inline constexpr QSize kPlacesContent{1280, 720};
QPoint placeIn(const QRect& content, QPoint place);
QRect placeIn(const QRect& content, const QRect& area);

// The share of a page's pixels that may change while it counts as still: a 3D room's ambient
// motion (twinkling stars, a drifting glow) changes under half a percent of the content; a page
// that opens, slides or fades changes far more.
inline constexpr double kPageStillShare = 0.01;

// Waits until the picture of `area` is painted (not one flat colour) and holds still: grabs
// taken a moment apart that differ in under `share` of their pixels, several times in a row. From
// outside the process this is what "its start-up, or a page's opening, has finished" looks like.
bool waitUntilStill(const QRect& area, double share = kPageStillShare, int ms = kHangMs);

// Waits until the first page of the bundle `app` is painted and holds still.
bool waitUntilStartedUp(const QProcess& app);

// Clicks at `place` on a still page until the picture of `area` changes in at least `share` of
// its pixels (a pixel changes when a channel moves by more than 40). A click that a page does not
// take yet (a 3D stage still loading) changes nothing, and is given again once kClickAnswerMs have
// passed with no change.
bool clickUntilThePageChanges(QPoint place, const QRect& area, double share = 0.3);

// As above, over the whole content of `app`'s window.
bool clickUntilThePageChanges(QPoint place, const QProcess& app);

// How long a click may go unanswered before it counts as not taken and is given again.
inline constexpr int kClickAnswerMs = 10'000;

// The stored history, newest first (empty until the first entry is written).
nlohmann::json historyIn(const QString& home);

// Until the history holds at least `entries` entries.
bool waitForHistory(const QString& home, std::size_t entries, int ms = kHangMs);

}  // namespace vaylo::test
