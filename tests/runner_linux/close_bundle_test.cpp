// The real bundle under X with a window manager, ended each way a desktop session ends it: the
// window manager's close (Alt+F4 through openbox, which sends WM_DELETE_WINDOW), SIGTERM as a
// logout sends it, and SIGINT from a terminal; also right after a modal was dismissed, and with
// quit signals arriving while a close is being carried out. Every run must exit with 0, and the
// application's lifecycle observer must have been told "detached" (its log line) exactly once.
#include "bundle_user.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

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

// Starts the bundle with a home folder of its own (`prepare` may put files into it first), lets
// `end` end the run once the window is shown, and waits for the process to end.
Ending runAndEnd(const std::function<void(QProcess& app)>& end,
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
    ending.finished = app.state() == QProcess::NotRunning || app.waitForFinished(30000);
    if (!ending.finished) {
        app.kill();
        app.waitForFinished();
    }
    ending.status = app.exitStatus();
    ending.exitCode = app.exitCode();
    ending.log = QString::fromUtf8(app.readAll());
    return ending;
}

// The window manager's own close binding, on the focused Vaylo window.
void closeByWindowManager() {
    xdotool({"search", "--onlyvisible", "--name", "^Vaylo$", "windowactivate", "--sync"});
    xdotool({"key", "--clearmodifiers", "alt+F4"});
}

Ending runAndEnd(EndBy endBy, int openForMs) {
    return runAndEnd([endBy, openForMs](QProcess& app) {
        pause(openForMs);
        switch (endBy) {
            case EndBy::windowManagerClose:
                closeByWindowManager();
                break;
            case EndBy::sigterm:
            case EndBy::sigint:
                ::kill(static_cast<pid_t>(app.processId()),
                       endBy == EndBy::sigterm ? SIGTERM : SIGINT);
                break;
        }
    });
}

void expectCleanEnd(const Ending& ending) {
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

TEST_F(BundleClose, EveryWayASessionEndsExitsZeroAfterTellingTheAppItIsDetached) {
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
        expectCleanEnd(runAndEnd(row.endBy, row.openForMs));
    }
}

// Each modal the home screen opens, dismissed with Escape and the window closed at once or a few
// frames later. Dismissing starts the modal's closing work (timers, animations, deferred
// deletions); whatever of it is still pending when the window closes must not crash the exit.
TEST_F(BundleClose, ClosingRightAfterAModalIsDismissedExitsZero) {
    // Screen places of the home bar's and the first card's buttons, with the window at (10, 10).
    const struct {
        const char* modal;
        std::optional<QPoint> opener;  // none: the modal opens by itself at start-up
    } modals[] = {
        {"a home card's (i) dialog", QPoint(310, 141)},
        {"the themes sheet", QPoint(1262, 57)},
        {"the about-and-legal sheet", QPoint(1215, 57)},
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
                [&modal, gapSeconds](QProcess&) {
                    pause(1500);  // start-up has finished
                    xdotool({"search", "--onlyvisible", "--name", "^Vaylo$", "windowactivate",
                             "--sync"});
                    if (modal.opener)
                        click(modal.opener->x(), modal.opener->y());
                    pause(1000);  // the modal is fully open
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
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        expectCleanEnd(runAndEnd([signal](QProcess& app) {
            pause(1500);
            xdotool({"search", "--onlyvisible", "--name", "^Vaylo$", "windowactivate", "--sync"});
            QProcess::startDetached(QStringLiteral("xdotool"),
                                    {"key", "--clearmodifiers", "alt+F4"});
            const auto pid = static_cast<pid_t>(app.processId());
            const QDeadlineTimer deadline(30000);
            while (app.state() != QProcess::NotRunning && !deadline.hasExpired()) {
                ::kill(pid, signal);
                QThread::usleep(200);
                app.waitForFinished(0);
            }
        }));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
