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
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace vaylo::test {

inline bool xdotoolPresent() {
    return QProcess::execute(QStringLiteral("xdotool"), {"version"}) == 0;
}

inline void xdotool(const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0)
        << arguments.join(' ').toStdString();
}

inline void click(int x, int y) {
    xdotool({"mousemove", QString::number(x), QString::number(y), "click", "1"});
}

inline void click(QPoint place) {
    click(place.x(), place.y());
}

// Starts the program with `home` as its home folder; true once its window is mapped.
bool startBundle(QProcess& app, const QString& program, const QString& home);

void stopBundle(QProcess& app);

// What the running program has written so far, read off its pipe now: a test that waits on
// the screen reads nothing meanwhile, so a failure's message reads it here.
std::string outputSoFar(QProcess& app);

// Whether a Vaylo window is mapped on the display.
bool windowShown();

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

// Where the window's 1280 by 720 content lies on the screen: where the window manager put it, or
// at (10, 10) without one. Empty when no Vaylo window is shown.
QRect contentArea();

// The share of a page's pixels that may change while it counts as still: a 3D room's ambient
// motion (twinkling stars, a drifting glow) changes under half a percent of the content; a page
// that opens, slides or fades changes far more.
inline constexpr double kPageStillShare = 0.01;

// Waits until the picture of `area` is painted (not one flat colour) and holds still: grabs
// taken a moment apart that differ in under `share` of their pixels, several times in a row. From
// outside the process this is what "its start-up, or a page's opening, has finished" looks like.
bool waitUntilStill(const QRect& area, double share = kPageStillShare, int ms = kHangMs);

// Waits until the bundle's first page is painted and holds still.
bool waitUntilStartedUp();

// Clicks at `place` on a still page until the picture of `area` changes in at least `share` of
// its pixels (a pixel changes when a channel moves by more than 40). A click that a page does not
// take yet (a 3D stage still loading) changes nothing, and is given again once kClickAnswerMs have
// passed with no change.
bool clickUntilThePageChanges(QPoint place, const QRect& area, double share = 0.3);

// As above, over the whole content.
bool clickUntilThePageChanges(QPoint place);

// How long a click may go unanswered before it counts as not taken and is given again.
inline constexpr int kClickAnswerMs = 10'000;

// The stored history, newest first (empty until the first entry is written).
nlohmann::json historyIn(const QString& home);

// Until the history holds at least `entries` entries.
bool waitForHistory(const QString& home, std::size_t entries, int ms = kHangMs);

}  // namespace vaylo::test
