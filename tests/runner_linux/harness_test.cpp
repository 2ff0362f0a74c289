// The helpers the bundle tests drive the real program with, on the suites' own X display: an X
// error is the running test's failure, never an exit of the test program; a grab of an area that
// reaches past the screen's edge gives the part that shows; what the tests start (the window
// manager, the bundle) ends with the test program however it ends, and holds none of its pipes; a
// start that fails says how the program ended and what it wrote.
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
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vaylo::test;

// The argument with which this program, started by a test, holds a run as a bundle test does
// (the window manager, the bundle with its window shown) until it is killed.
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

// The processes a process started, by pid.
std::vector<pid_t> childrenOf(pid_t parent) {
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(parent));
    std::vector<pid_t> children;
    if (!file.open(QIODevice::ReadOnly))
        return children;
    for (const QByteArray& pid : file.readAll().split(' '))
        if (!pid.trimmed().isEmpty())
            children.push_back(static_cast<pid_t>(pid.trimmed().toInt()));
    return children;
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

TEST(OwnedProcesses, WhatARunStartedEndsWithTheTestProgramAndHoldsNoneOfItsPipes) {
    if (!xdotoolPresent())
        GTEST_SKIP() << "xdotool is missing";
    // This program again, holding a run as a bundle test does; it is then killed as ctest kills
    // a suite that ran out of time, or as the process ends by Xlib's exit.
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(), {kHoldARun});
    ASSERT_TRUE(holder.waitForStarted(kHangMs)) << holder.errorString().toStdString();
    QByteArray said;
    const QDeadlineTimer deadline(kHangMs);
    while (!said.contains("ready\n") && !deadline.hasExpired() &&
           holder.state() == QProcess::Running) {
        holder.waitForReadyRead(100);
        said += holder.readAllStandardOutput();
    }
    ASSERT_TRUE(said.contains("ready\n"))
        << said.toStdString() << holder.readAllStandardError().toStdString();
    const auto holderPid = static_cast<pid_t>(holder.processId());
    const std::string holderFiles[] = {{}, openFile(holderPid, 1), openFile(holderPid, 2)};
    ASSERT_TRUE(holderFiles[1].starts_with("pipe:") && holderFiles[2].starts_with("pipe:"))
        << holderFiles[1] << " " << holderFiles[2];
    const std::vector<pid_t> started = childrenOf(holderPid);
    std::vector<QString> names;
    for (const pid_t pid : started)
        names.push_back(commandOf(pid));
    EXPECT_EQ(names, (std::vector<QString>{"openbox", "vaylo"}));
    for (const pid_t pid : started) {
        SCOPED_TRACE(commandOf(pid).toStdString());
        for (const int fd : {1, 2})
            EXPECT_NE(openFile(pid, fd), holderFiles[fd])
                << "holds the test program's descriptor " << fd << " (ctest's pipe)";
        EXPECT_NE(::getpgid(pid), ::getpgid(holderPid)) << "in the test program's process group";
    }

    ::kill(holderPid, SIGKILL);
    ASSERT_TRUE(holder.waitForFinished(kHangMs));
    for (const pid_t pid : started) {
        SCOPED_TRACE(commandOf(pid).toStdString());
        const QDeadlineTimer gone(kHangMs);
        while (!ended(pid) && !gone.hasExpired())
            QThread::msleep(20);
        EXPECT_TRUE(ended(pid)) << "outlived the test program that started it";
        // Left running all the same: ended here, so this test leaves nothing behind either.
        if (!ended(pid))
            ::kill(pid, SIGKILL);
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

// Holds a run as a bundle test does, until killed.
int holdARun() {
    const WindowManager manager;
    if (!manager.present()) {
        std::fprintf(stderr, "no window manager\n");
        return 1;
    }
    const QTemporaryDir home;
    QProcess app;
    if (!startBundle(app, QStringLiteral(VAYLO_BUNDLE_PROGRAM), home.path())) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc == 2 && std::string(argv[1]) == kHoldARun)
        return holdARun();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
