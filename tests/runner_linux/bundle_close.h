// Ending the real bundle under X with a window manager, each way a desktop session ends it, and
// what every such run must show: exit 0 after the application was told it is detached.
#pragma once

#include "bundle_user.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <functional>
#include <optional>

namespace vaylo::test {

enum class EndBy { windowManagerClose, sigterm, sigint, sighup };

inline const char* nameOf(EndBy endBy) {
    switch (endBy) {
        case EndBy::windowManagerClose:
            return "Alt+F4";
        case EndBy::sigterm:
            return "SIGTERM";
        case EndBy::sigint:
            return "SIGINT";
        case EndBy::sighup:
            return "SIGHUP";
    }
    return "?";
}

struct Ending {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString log;
};

// Starts the bundle with a home folder of its own (`prepare` may put files into it first), lets
// `end` end the run once the window is shown, and waits for the process to end.
inline Ending runAndEnd(const std::function<void(QProcess& app)>& end,
                        const std::function<void(const QString& home)>& prepare = {}) {
    Ending ending;
    QTemporaryDir home;
    if (!home.isValid()) {
        ADD_FAILURE() << "no temporary home";
        return ending;
    }
    if (prepare)
        prepare(home.path());
    QProcess app;
    if (!startBundle(app, QStringLiteral(VAYLO_BUNDLE_PROGRAM), home.path())) {
        ADD_FAILURE() << "the window was not shown: " << runReport(app);
        stopBundle(app);
        return ending;
    }
    const ::testing::TestResult& result =
        *::testing::UnitTest::GetInstance()->current_test_info()->result();
    const int partsBefore = result.total_part_count();
    end(app);
    // A step that failed may leave the app running: say what it was doing and end it rather than
    // wait out the deadline.
    for (int part = partsBefore; part < result.total_part_count(); ++part) {
        if (result.GetTestPartResult(part).failed()) {
            ADD_FAILURE() << "when the step failed, " << runReport(app);
            stopBundle(app);
            break;
        }
    }
    ending.finished = app.state() == QProcess::NotRunning || app.waitForFinished(kHangMs);
    if (!ending.finished) {
        app.kill();
        app.waitForFinished(kHangMs);
    }
    // What it started goes with it (startOwned): nothing of the run is left.
    stopBundle(app);
    ending.status = app.exitStatus();
    ending.exitCode = app.exitCode();
    ending.log = QString::fromUtf8(app.readAll());
    return ending;
}

inline void activateWindow(const QProcess& app) {
    xdotool(windowSearchOf(app) + QStringList{"windowactivate", "--sync"});
}

// The window manager's own close binding, on the focused Vaylo window.
inline void closeByWindowManager(const QProcess& app) {
    activateWindow(app);
    xdotool({"key", "--clearmodifiers", "alt+F4"});
}

inline void endRun(QProcess& app, EndBy endBy) {
    // 0 once the process has ended: a kill() of 0 would reach this test's own process group.
    const auto pid = static_cast<pid_t>(app.processId());
    switch (endBy) {
        case EndBy::windowManagerClose:
            closeByWindowManager(app);
            return;
        case EndBy::sigterm:
        case EndBy::sigint:
        case EndBy::sighup:
            if (pid > 0) {
                ::kill(pid, endBy == EndBy::sigterm  ? SIGTERM
                            : endBy == EndBy::sigint ? SIGINT
                                                     : SIGHUP);
            }
            return;
    }
}

inline void expectCleanEnd(const Ending& ending) {
    ASSERT_TRUE(ending.finished) << ending.log.toStdString();
    EXPECT_EQ(ending.status, QProcess::NormalExit) << ending.log.toStdString();
    EXPECT_EQ(ending.exitCode, 0) << ending.log.toStdString();
    EXPECT_EQ(ending.log.count(QStringLiteral("[AppLifecycle] Detached.\n")), 1)
        << ending.log.toStdString();
}

// The bundle under a window manager, which is what closes the window as a desktop does.
class BundleClose : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xdotoolPresent())
            GTEST_SKIP() << "xdotool is missing";
        m_windowManager.emplace();
        if (!m_windowManager->present())
            GTEST_SKIP() << "openbox is missing (scripts/setup.sh installs it)";
    }

private:
    std::optional<WindowManager> m_windowManager;
};

}  // namespace vaylo::test
