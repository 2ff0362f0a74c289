// The helpers the bundle tests drive the real program with, on the suites' own X display: an X
// error is the running test's failure, never an exit of the test program; a grab of an area that
// reaches past the screen's edge gives the part that shows; what the tests start (the window
// manager, the bundle, and what these start in turn) ends with the run however the test ends, and
// holds none of the test program's pipes; a start that fails says how the program ended and what
// it wrote.
#include "bundle_user.h"
#include "x_errors.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

// GoogleTest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vaylo::test;

// The argument with which this program, started by a test, holds a run as a bundle test does
// (the window manager, the bundle with its window shown) until the run ends.
constexpr char kHoldARun[] = "--hold-a-run";

TEST(ScreenGrab, AnAreaPastTheScreensEdgeGivesThePartThatShows) {
    const QRect screen = screenArea();
    ASSERT_FALSE(screen.isEmpty()) << "no X display";
    // A 1280 by 720 window whose left edge is 100 pixels from the screen's right edge, as on a
    // screen just narrower than the window and its frame.
    const struct {
        const char* where;
        QRect area;
        QSize shown;
    } rows[] = {
        {"inside", QRect(10, 10, 100, 50), QSize(100, 50)},
        {"past the right edge", QRect(screen.width() - 100, 10, 1280, 720), QSize(100, 720)},
        {"past the bottom edge", QRect(10, screen.height() - 30, 1280, 720),
         QSize(std::min(1280, screen.width() - 10), 30)},
        {"past both", QRect(screen.width() - 5, screen.height() - 7, 1280, 720), QSize(5, 7)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.where);
        const QSize grabbed = grabScreen(row.area).size();
        EXPECT_EQ(grabbed.width(), row.shown.width());
        EXPECT_EQ(grabbed.height(), row.shown.height());
    }
}

TEST(ScreenGrab, AnAreaOffTheScreenIsTheTestsFailure) {
    const QRect screen = screenArea();
    ASSERT_FALSE(screen.isEmpty()) << "no X display";
    QImage picture;
    EXPECT_NONFATAL_FAILURE(picture = grabScreen(QRect(screen.width() + 10, 0, 50, 50)),
                            "lies on the");
    EXPECT_TRUE(picture.isNull());
}

TEST(XErrors, ARefusedRequestIsTheRunningTestsFailureNotAnExit) {
    reportXErrorsAsTestFailures();
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr),
                                                              &XCloseDisplay);
    ASSERT_TRUE(display) << "no X display";
    Display* d = display.get();
    const int width = DisplayWidth(d, DefaultScreen(d));
    // An image of the root window reaching past its edge: the server answers BadMatch.
    XImage* image = nullptr;
    EXPECT_NONFATAL_FAILURE(
        image = XGetImage(d, DefaultRootWindow(d), width - 10, 0, 20, 20, AllPlanes, ZPixmap),
        "BadMatch (invalid parameter attributes), request X_GetImage");
    EXPECT_EQ(image, nullptr);
    // An error the caller expects is not reported; another one still is.
    const Window gone = 0x3fffffe;
    char* name = nullptr;
    {
        const XErrorsExpected expected(BadWindow);
        XFetchName(d, gone, &name);
        EXPECT_NONFATAL_FAILURE(
            XGetImage(d, DefaultRootWindow(d), width - 10, 0, 20, 20, AllPlanes, ZPixmap),
            "BadMatch");
    }
    EXPECT_EQ(name, nullptr);
    EXPECT_NONFATAL_FAILURE(XFetchName(d, gone, &name), "BadWindow");
}

TEST(Click, APlaceOffTheScreenIsTheTestsFailure) {
    if (!xdotoolPresent())
        GTEST_SKIP() << "xdotool is missing";
    const QRect screen = screenArea();
    ASSERT_FALSE(screen.isEmpty()) << "no X display";
    EXPECT_NONFATAL_FAILURE(click(screen.width() + 5, 20), "lies off the");
    EXPECT_NONFATAL_FAILURE(click(20, -1), "lies off the");
}

// The processes a process started, by pid: the children of each of its threads.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(parent));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task) + QStringLiteral("/children"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& pid : file.readAll().split(' '))
            if (!pid.trimmed().isEmpty())
                children.push_back(static_cast<pid_t>(pid.trimmed().toInt()));
    }
    return children;
}

// Every process below `parent`, its children first.
std::vector<pid_t> descendantsOf(pid_t parent) {
    std::vector<pid_t> all = childrenOf(parent);
    for (std::size_t i = 0; i < all.size(); ++i)
        for (const pid_t child : childrenOf(all[i]))
            all.push_back(child);
    return all;
}

// What a process's file descriptor is ("pipe:[inode]", a file's path), as /proc names it.
std::string openFile(pid_t pid, int fd) {
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    char target[256] = {};
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

QString commandOf(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// Gone, or a zombie that nobody reaped yet: either way it no longer runs.
bool ended(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray stat = file.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || stat.mid(close + 2, 1) == "Z";
}

// Reads the holder's standard output until it has said `line`.
bool waitForLine(QProcess& holder, QByteArray& said, const QByteArray& line) {
    const QDeadlineTimer deadline(kHangMs);
    while (!said.contains(line) && !deadline.hasExpired() && holder.state() == QProcess::Running) {
        holder.waitForReadyRead(100);
        said += holder.readAllStandardOutput();
    }
    said += holder.readAllStandardOutput();
    return said.contains(line);
}

// The pids written in a file, one a line.
std::vector<pid_t> pidsIn(const QString& path) {
    QFile file(path);
    std::vector<pid_t> pids;
    if (!file.open(QIODevice::ReadOnly))
        return pids;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (const int pid = line.trimmed().toInt(); pid > 0)
            pids.push_back(static_cast<pid_t>(pid));
    return pids;
}

void addNew(std::vector<pid_t>& pids, const std::vector<pid_t>& more) {
    for (const pid_t pid : more)
        if (std::find(pids.begin(), pids.end(), pid) == pids.end())
            pids.push_back(pid);
}

// The ways a test's run ends, as the holder below gives them.
constexpr char kTestProgramKilled[] = "killed";
constexpr char kProcessObjectDestroyed[] = "destroyed";
constexpr char kEndedByTheTest[] = "ended";

// The real bundle forks: where no session bus is running but a launcher is on PATH, its start
// asks the launcher for one, and a bus launcher leaves its bus running as a daemon does (in a
// session of its own, its parent gone). Here the launcher's daemon is a sleep whose pid it writes
// down. Whichever way the run ends, nothing the run started is left: not the window manager, not
// the bundle, not what the bundle started; and none of them holds the test program's output
// pipes (ctest's) or sits in its process group.
TEST(OwnedProcesses, WhatARunStartedEndsWithItsOwnChildrenHoweverTheTestEnds) {
    if (!xdotoolPresent())
        GTEST_SKIP() << "xdotool is missing";
    for (const char* ending : {kTestProgramKilled, kProcessObjectDestroyed, kEndedByTheTest}) {
        SCOPED_TRACE(ending);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString daemons = dir.filePath(QStringLiteral("bus-daemons"));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("launcher")));
        QFile launcher(dir.filePath(QStringLiteral("launcher/dbus-launch")));
        ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
        launcher.write("#!/bin/sh\nsetsid sleep 100000 </dev/null >/dev/null 2>&1 &\necho $! >>'" +
                       daemons.toUtf8() + "'\nexit 1\n");
        launcher.close();
        launcher.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);

        // This program again, holding a run as a bundle test does, until the run ends `ending`.
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(),
                     {kHoldARun, dir.path(), QString::fromLatin1(ending)});
        ASSERT_TRUE(holder.waitForStarted(kHangMs)) << holder.errorString().toStdString();
        QByteArray said;
        ASSERT_TRUE(waitForLine(holder, said, "ready\n"))
            << said.toStdString() << holder.readAllStandardError().toStdString();
        const QDeadlineTimer launched(kHangMs);
        while (pidsIn(daemons).empty() && !launched.hasExpired())
            QThread::msleep(20);
        ASSERT_FALSE(pidsIn(daemons).empty()) << "the bundle launched no session bus";

        const auto holderPid = static_cast<pid_t>(holder.processId());
        const std::string holderFiles[] = {{}, openFile(holderPid, 1), openFile(holderPid, 2)};
        ASSERT_TRUE(holderFiles[1].starts_with("pipe:") && holderFiles[2].starts_with("pipe:"))
            << holderFiles[1] << " " << holderFiles[2];
        std::vector<pid_t> started = descendantsOf(holderPid);
        std::vector<QString> names;
        for (const pid_t pid : started)
            names.push_back(commandOf(pid));
        EXPECT_NE(std::find(names.begin(), names.end(), "openbox"), names.end());
        EXPECT_NE(std::find(names.begin(), names.end(), "vaylo"), names.end());
        addNew(started, pidsIn(daemons));
        for (const pid_t pid : started) {
            SCOPED_TRACE(commandOf(pid).toStdString() + " " + std::to_string(pid));
            for (const int fd : {1, 2})
                EXPECT_NE(openFile(pid, fd), holderFiles[fd])
                    << "holds the test program's descriptor " << fd << " (ctest's pipe)";
            if (!ended(pid)) {
                EXPECT_NE(::getpgid(pid), ::getpgid(holderPid))
                    << "in the test program's process group";
            }
        }

        if (std::string(ending) == kTestProgramKilled) {
            ::kill(holderPid, SIGKILL);
        } else {
            holder.write("end\n");
            ASSERT_TRUE(waitForLine(holder, said, "ended\n"))
                << said.toStdString() << holder.readAllStandardError().toStdString();
        }
        // A bus launched since is checked as well.
        addNew(started, pidsIn(daemons));
        for (const pid_t pid : started) {
            SCOPED_TRACE(commandOf(pid).toStdString() + " " + std::to_string(pid));
            const QDeadlineTimer gone(kHangMs);
            while (!ended(pid) && !gone.hasExpired())
                QThread::msleep(20);
            EXPECT_TRUE(ended(pid)) << "outlived the run that started it";
            // Left running all the same: ended here, so this test leaves nothing behind either.
            if (!ended(pid))
                ::kill(pid, SIGKILL);
        }
        holder.kill();
        holder.waitForFinished(kHangMs);
    }
}

// A program that ends without a window is a failed start, also while another run's Vaylo window
// is on the display (a suite's earlier row whose process is still going away): only the started
// program's own window counts.
TEST(BundleRun, AStartThatFailsSaysHowTheProgramEndedAndWhatItWrote) {
    if (!xdotoolPresent())
        GTEST_SKIP() << "xdotool is missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("no-window"));
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho 'started without a window'\necho 'cannot go on' >&2\nexit 3\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    for (const bool anotherWindowShown : {false, true}) {
        SCOPED_TRACE(anotherWindowShown ? "another run's window shown" : "the display empty");
        QTemporaryDir otherHome;
        QProcess other;
        if (anotherWindowShown) {
            ASSERT_TRUE(startBundle(other, QStringLiteral(VAYLO_BUNDLE_PROGRAM), otherHome.path()))
                << runReport(other);
            ASSERT_TRUE(windowShown(other));
        }
        QProcess app;
        EXPECT_FALSE(startBundle(app, program, dir.path()));
        EXPECT_FALSE(windowShown(app));
        const std::string report = runReport(app);
        EXPECT_NE(report.find("the app exited with 3"), std::string::npos) << report;
        EXPECT_NE(report.find("started without a window\ncannot go on"), std::string::npos)
            << report;
        stopBundle(other);
    }
}

// The run stands between the test and its program and ends as the program ended: with its exit
// code, or with the signal that ended it. A signal the test sends the run reaches the program, and
// what the program left running is ended before the run reports its end.
TEST(OwnedProcesses, TheRunEndsAsItsProgramEnded) {
    const struct {
        const char* what;
        QString program;
        QStringList arguments;
        bool terminated;
        QProcess::ExitStatus status;
        int code;
        const char* wrote;
    } rows[] = {
        {"exits with 3",
         "/bin/sh",
         {"-c", "echo gone; exit 3"},
         false,
         QProcess::NormalExit,
         3,
         "gone\n"},
        {"aborts", "/bin/sh", {"-c", "kill -ABRT $$"}, false, QProcess::CrashExit, SIGABRT, ""},
        {"sent TERM, which it turns into an exit with 7, leaving a child",
         "/bin/sh",
         {"-c", "trap 'exit 7' TERM; sleep 100000 & echo $!; wait"},
         true,
         QProcess::NormalExit,
         7,
         nullptr},
        {"not found",
         "/nonexistent/program",
         {},
         false,
         QProcess::NormalExit,
         127,
         "vaylo_owned_run: cannot run /nonexistent/program: No such file or directory\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        startOwned(run, row.program, row.arguments);
        ASSERT_TRUE(run.waitForStarted(kHangMs)) << run.errorString().toStdString();
        EXPECT_NE(programPid(run), run.processId());
        pid_t child = 0;
        if (row.terminated) {
            EXPECT_GT(programPid(run), 0);
            QByteArray line;
            const QDeadlineTimer deadline(kHangMs);
            while (!line.contains('\n') && run.waitForReadyRead(deadline.remainingTime()))
                line += run.readAll();
            child = static_cast<pid_t>(line.trimmed().toInt());
            ASSERT_GT(child, 0) << line.toStdString();
            run.terminate();
        }
        ASSERT_TRUE(run.waitForFinished(kHangMs));
        EXPECT_EQ(run.exitStatus(), row.status);
        EXPECT_EQ(run.exitCode(), row.code);
        if (row.wrote != nullptr) {
            EXPECT_EQ(run.readAll().toStdString(), row.wrote);
        }
        if (child > 0) {
            EXPECT_TRUE(ended(child)) << "the program's child outlived its run";
        }
        endOwned(run);
    }
}

// Holds a run as a bundle test does, the bundle started in an environment where it launches a
// session bus (see above), until killed or, told to end, ending it `ending`.
int holdARun(const QString& dir, const std::string& ending) {
    qputenv("PATH", (dir + QStringLiteral("/launcher:")).toUtf8() + qgetenv("PATH"));
    for (const char* name :
         {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "AT_SPI_BUS_ADDRESS"})
        qunsetenv(name);
    const QString home = dir + QStringLiteral("/home");
    QDir().mkpath(home);
    {
        const WindowManager manager;
        if (!manager.present()) {
            std::fprintf(stderr, "no window manager\n");
            return 1;
        }
        auto app = std::make_unique<QProcess>();
        if (!startBundle(*app, QStringLiteral(VAYLO_BUNDLE_PROGRAM), home)) {
            std::fprintf(stderr, "the window was not shown: %s\n", runReport(*app).c_str());
            return 1;
        }
        std::printf("ready\n");
        std::fflush(stdout);
        if (ending == kTestProgramKilled) {
            for (;;)
                ::pause();
        }
        char line[16];
        if (std::fgets(line, sizeof line, stdin) == nullptr)
            return 1;
        if (ending == kProcessObjectDestroyed)
            app.reset();
        else
            stopBundle(*app);
    }
    std::printf("ended\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc == 4 && std::string(argv[1]) == kHoldARun)
        return holdARun(QString::fromLocal8Bit(argv[2]), argv[3]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
