// Ending the real bundle under X with a window manager, each way a desktop session ends it, and
// what every such run must show: exit 0 after the application was told it is detached.
#pragma once

#include "bundle_user.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <functional>
#include <optional>

namespace vaylo::test {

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
    app.setProcessChannelMode(QProcess::MergedChannels);
    if (!startBundle(app, QStringLiteral(VAYLO_BUNDLE_PROGRAM), home.path())) {
        ADD_FAILURE() << "the window was not shown: " << app.readAll().toStdString();
        stopBundle(app);
        return ending;
    }
    end(app);
    ending.finished = app.state() == QProcess::NotRunning || app.waitForFinished(kHangMs);
    if (!ending.finished) {
        app.kill();
        app.waitForFinished();
    }
    ending.status = app.exitStatus();
    ending.exitCode = app.exitCode();
    ending.log = QString::fromUtf8(app.readAll());
    return ending;
}

inline void activateWindow() {
    xdotool({"search", "--onlyvisible", "--name", "^Vaylo$", "windowactivate", "--sync"});
}

// The window manager's own close binding, on the focused Vaylo window.
inline void closeByWindowManager() {
    activateWindow();
    xdotool({"key", "--clearmodifiers", "alt+F4"});
}

inline void endRun(QProcess& app, EndBy endBy) {
    // 0 once the process has ended: a kill() of 0 would reach this test's own process group.
    const auto pid = static_cast<pid_t>(app.processId());
    switch (endBy) {
        case EndBy::windowManagerClose:
            closeByWindowManager();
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
