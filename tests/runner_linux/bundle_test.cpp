// Starts the bundled program under X the way a user would, with the fake application as
// data/app.so, and watches the X server for the windows it maps.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "bundle_user.h"
#include "map_watcher.h"
#include "runner/linux/window_placement.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace {

struct BundleRun {
    int exitCode = -1;
    bool finished = false;
    QString out;
    QString err;
    std::vector<std::string> mappedTitles;  // top-level windows mapped during the run
};

// Copies the program and every library beside it into dir, with data/app.so when withApp.
void makeBundle(const QString& dir, bool withApp) {
    const QFileInfo runner(QStringLiteral(VAYLO_RUNNER_PATH));
    ASSERT_TRUE(QFile::copy(runner.filePath(), dir + "/vaylo"));
    const QDir bundle = runner.dir();
    for (const QString& library : bundle.entryList({"lib*.so"}, QDir::Files)) {
        ASSERT_TRUE(QFile::copy(bundle.filePath(library), dir + "/" + library));
    }
    ASSERT_TRUE(QDir(dir).mkpath("data"));
    if (withApp) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(VAYLO_FAKE_APP_PATH), dir + "/data/app.so"));
    }
}

// How the test ends a run once the application reports an on-screen paint.
enum class EndBy { nothing, windowManagerClose, sigterm, sigint };

// Runs dir/vaylo from another working directory and records the windows it maps.
BundleRun runBundle(const QString& dir, const QStringList& arguments,
                    EndBy endBy = EndBy::nothing) {
    BundleRun run;
    MapWatcher watcher;
    if (!watcher.connected()) {
        ADD_FAILURE() << "no X display";
        return run;
    }
    QTemporaryDir elsewhere;
    QProcess process;
    process.setWorkingDirectory(elsewhere.path());
    vaylo::test::startOwned(process, dir + "/vaylo", arguments);
    const QDeadlineTimer deadline(vaylo::test::kHangMs);
    bool closeSent = false;
    while (!deadline.hasExpired() && !run.finished) {
        run.finished = process.waitForFinished(20);
        watcher.poll();
        run.out += QString::fromUtf8(process.readAllStandardOutput());
        if (endBy != EndBy::nothing && !closeSent && run.out.contains("paint visible=1")) {
            switch (endBy) {
                case EndBy::windowManagerClose:
                    closeSent = watcher.closeLastMapped();
                    break;
                case EndBy::sigterm:
                case EndBy::sigint:
                    closeSent = ::kill(static_cast<pid_t>(process.processId()),
                                       endBy == EndBy::sigterm ? SIGTERM : SIGINT) == 0;
                    break;
                case EndBy::nothing:
                    break;
            }
        }
    }
    // A run that did not end is ended here, with what it started.
    vaylo::test::endOwned(process);
    run.mappedTitles = watcher.mappedTitles;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out += QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// What the fake application reported of a run that showed its window.
void expectShownAtFirstFrame(const BundleRun& run, const QString& secondArgument) {
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    const QStringList expectedStart = {
        "entry main argc=5", "arg[0]=--content", "arg[1]=" + secondArgument,
        "arg[2]=a b",        "arg[3]=",          "arg[4]=grüße"};
    ASSERT_GE(lines.size(), expectedStart.size()) << run.out.toStdString();
    EXPECT_EQ(lines.mid(0, expectedStart.size()), expectedStart);

    // Shown at the engine's first frame, once, and painted on screen only: a paint of the
    // hidden window would be seen by nobody.
    const qsizetype shown = lines.indexOf("window-shown");
    const qsizetype firstPaint = lines.indexOf("paint visible=1");
    ASSERT_GE(shown, 0) << run.out.toStdString();
    ASSERT_GT(firstPaint, shown) << run.out.toStdString();
    EXPECT_FALSE(lines.contains("paint visible=0")) << run.out.toStdString();
    EXPECT_EQ(lines.count("window-shown"), 1);
    EXPECT_TRUE(lines.contains("shows=1")) << run.out.toStdString();
    EXPECT_EQ(run.mappedTitles, std::vector<std::string>{"Vaylo"});

    // At (10, 10) with 1280 by 720, scaled by the screen's DPI, and fitted inside a screen too
    // small for that (a 1280x1024 one; the test's display has no panels).
    const QStringList window = lines.filter(QRegularExpression("^window ")).value(0).split(' ');
    ASSERT_EQ(window.size(), 9) << run.out.toStdString();
    const double scale = window[6].toInt() / 96.0;
    const QRect expected = vaylo::runner::fitFirstWindow(
        QRect(int(10 * scale), int(10 * scale), int(1280 * scale), int(720 * scale)),
        vaylo::test::screenArea());
    EXPECT_EQ(window[1].toInt(), expected.x());
    EXPECT_EQ(window[2].toInt(), expected.y());
    EXPECT_EQ(window[3].toInt(), expected.width());
    EXPECT_EQ(window[4].toInt(), expected.height());
    EXPECT_EQ(window[8], "Vaylo");
}

TEST(Bundle, ShowsItsWindowAtTheFirstFrameAndExitsZeroWhenClosed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    makeBundle(dir.path(), true);
    const struct {
        const char* how;
        const char* closeArgument;
        EndBy endBy;
    } closes[] = {
        {"closed by the user", "--no-op", EndBy::windowManagerClose},
        // From the application's own code, which is still on the stack when the window closes.
        {"closed by the application", "--close-when-shown", EndBy::nothing},
        {"quit by the application", "--quit-when-shown", EndBy::nothing},
        {"ended by SIGTERM", "--no-op", EndBy::sigterm},
        {"ended by SIGINT", "--no-op", EndBy::sigint},
    };
    for (const auto& row : closes) {
        SCOPED_TRACE(row.how);
        const BundleRun run =
            runBundle(dir.path(), {"--content", row.closeArgument, "a b", "", "grüße"}, row.endBy);
        ASSERT_TRUE(run.finished) << run.out.toStdString() << run.err.toStdString();
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        expectShownAtFirstFrame(run, row.closeArgument);
        // The application is shut down in order, whichever way the run ends.
        const QStringList steps = run.out.split('\n').filter(QRegularExpression("^shutdown "));
        EXPECT_EQ(steps,
                  QStringList({"shutdown detach", "shutdown view-destroyed", "shutdown release"}))
            << run.out.toStdString();
    }
}

TEST(Bundle, WithoutTheAppLibraryExitsOneAndShowsNoWindow) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    makeBundle(dir.path(), false);
    const BundleRun run = runBundle(dir.path(), {});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("Failed to create view controller.\n")) << run.err.toStdString();
    EXPECT_TRUE(run.mappedTitles.empty());
}

// Where no session bus can be found or started, the real program starts without forking: nothing
// tries to launch a bus that cannot be there. Where a dbus-launch is on PATH (a fake one here,
// which fails), the same start still asks for the session bus, which forks.
TEST(Bundle, WithoutAnySessionBusStartsWithoutForking) {
    if (QFileInfo(QStringLiteral("/usr/bin/dbus-launch")).isExecutable())
        GTEST_SKIP() << "/usr/bin/dbus-launch is installed: a bus can always be launched";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString noLauncher = dir.filePath(QStringLiteral("bin"));
    const QString fakeLauncher = dir.filePath(QStringLiteral("launcher"));
    ASSERT_TRUE(QDir().mkpath(noLauncher));
    ASSERT_TRUE(QDir().mkpath(fakeLauncher));
    QFile launcher(fakeLauncher + QStringLiteral("/dbus-launch"));
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
    launcher.write("#!/bin/sh\nexit 1\n");
    launcher.close();
    launcher.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    const struct {
        const char* what;
        QString path;
        bool forks;
    } rows[] = {{"no bus anywhere", noLauncher, false},
                {"a launcher on PATH", fakeLauncher + ":" + noLauncher, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString home = dir.filePath(QString::fromLatin1(row.what).replace(' ', '-'));
        ASSERT_TRUE(QDir().mkpath(home));
        const QString log = home + QStringLiteral("/forks");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME",
                                 "XDG_DATA_HOME", "AT_SPI_BUS_ADDRESS"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("PATH"), row.path);
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VAYLO_FORK_LOG_PATH));
        env.insert(QStringLiteral("VAYLO_FORK_LOG"), log);
        // Under the address sanitizer the preloaded library comes before its run-time.
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                       QStringLiteral(":verify_asan_link_order=0"));

        MapWatcher watcher;
        ASSERT_TRUE(watcher.connected()) << "no X display";
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home);
        vaylo::test::startOwned(process, QStringLiteral(VAYLO_RUNNER_PATH), {});
        ASSERT_TRUE(process.waitForStarted(vaylo::test::kHangMs))
            << process.errorString().toStdString();
        const QDeadlineTimer deadline(vaylo::test::kHangMs);
        while (!deadline.hasExpired() && watcher.mappedTitles.empty() &&
               process.state() == QProcess::Running) {
            process.waitForFinished(20);
            watcher.poll();
        }
        const bool shown = !watcher.mappedTitles.empty();
        vaylo::test::endOwned(process);
        ASSERT_TRUE(shown) << process.readAllStandardError().toStdString();
        EXPECT_EQ(QFileInfo::exists(log), row.forks);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
