// The real bundle under X with a window manager, ended each way a desktop session ends it: the
// window manager's close (Alt+F4 through openbox, which sends WM_DELETE_WINDOW), SIGTERM as a
// logout sends it, and SIGINT from a terminal. Every run must exit with 0, and the application's
// lifecycle observer must have been told "detached" (its log line), which can only happen while
// the application library is still loaded.
#include "bundle_user.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

namespace {

using namespace vaylo::test;

// A window manager on the test's display for the test's whole run: openbox, unless the display
// already has one (openbox then exits at once, and the one there does the job).
class WindowManager {
public:
    WindowManager() {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            return;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("openbox"), {"--sm-disable"});
        m_present = m_process.waitForStarted();
        pause(1000);  // until it has taken over the display
    }
    ~WindowManager() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool present() const { return m_present; }

private:
    QProcess m_process;
    bool m_present = false;
};

enum class EndBy { windowManagerClose, sigterm, sigint };

struct Ending {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString log;
};

Ending runAndEnd(EndBy endBy, int openForMs) {
    Ending ending;
    QTemporaryDir home;
    if (!home.isValid()) {
        ADD_FAILURE() << "no temporary home";
        return ending;
    }
    QProcess app;
    app.setProcessChannelMode(QProcess::MergedChannels);
    if (!startBundle(app, QStringLiteral(VAYLO_BUNDLE_PROGRAM), home.path())) {
        ADD_FAILURE() << "the window was not shown: " << app.readAll().toStdString();
        stopBundle(app);
        return ending;
    }
    pause(openForMs);
    switch (endBy) {
        case EndBy::windowManagerClose:
            // The window manager's own close binding, on the focused Vaylo window.
            xdotool({"search", "--onlyvisible", "--name", "^Vaylo$", "windowactivate", "--sync"});
            xdotool({"key", "--clearmodifiers", "alt+F4"});
            break;
        case EndBy::sigterm:
        case EndBy::sigint:
            ::kill(static_cast<pid_t>(app.processId()), endBy == EndBy::sigterm ? SIGTERM : SIGINT);
            break;
    }
    ending.finished = app.waitForFinished(30000);
    if (!ending.finished) {
        app.kill();
        app.waitForFinished();
    }
    ending.status = app.exitStatus();
    ending.exitCode = app.exitCode();
    ending.log = QString::fromUtf8(app.readAll());
    return ending;
}

TEST(BundleClose, EveryWayASessionEndsExitsZeroAfterTellingTheAppItIsDetached) {
    if (!xdotoolPresent())
        GTEST_SKIP() << "xdotool is missing";
    const WindowManager windowManager;
    if (!windowManager.present())
        GTEST_SKIP() << "openbox is missing (scripts/setup.sh installs it)";
    const struct {
        const char* how;
        EndBy endBy;
        int openForMs;
    } rows[] = {
        {"closed by the window manager as soon as shown", EndBy::windowManagerClose, 0},
        {"closed by the window manager after 3 s", EndBy::windowManagerClose, 3000},
        {"SIGTERM, as a logout sends it", EndBy::sigterm, 1500},
        {"SIGINT, as a terminal's Ctrl+C sends it", EndBy::sigint, 1500},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        const Ending ending = runAndEnd(row.endBy, row.openForMs);
        ASSERT_TRUE(ending.finished) << ending.log.toStdString();
        EXPECT_EQ(ending.status, QProcess::NormalExit) << ending.log.toStdString();
        EXPECT_EQ(ending.exitCode, 0) << ending.log.toStdString();
        EXPECT_EQ(ending.log.count(QStringLiteral("[AppLifecycle] Detached.\n")), 1)
            << ending.log.toStdString();
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
