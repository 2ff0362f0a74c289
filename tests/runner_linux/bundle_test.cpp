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

#include "map_watcher.h"

#include <gtest/gtest.h>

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

// Runs dir/vaylo from another working directory and records the windows it maps.
// With closeWhenShown, the test closes the window through the window-manager protocol once the
// application reports an on-screen paint.
BundleRun runBundle(const QString& dir, const QStringList& arguments, bool closeWhenShown = false) {
    BundleRun run;
    MapWatcher watcher;
    if (!watcher.connected()) {
        ADD_FAILURE() << "no X display";
        return run;
    }
    QTemporaryDir elsewhere;
    QProcess process;
    process.setWorkingDirectory(elsewhere.path());
    process.start(dir + "/vaylo", arguments);
    const QDeadlineTimer deadline(120000);
    bool closeSent = false;
    while (!deadline.hasExpired() && !run.finished) {
        run.finished = process.waitForFinished(20);
        watcher.poll();
        run.out += QString::fromUtf8(process.readAllStandardOutput());
        if (closeWhenShown && !closeSent && run.out.contains("paint visible=1")) {
            closeSent = watcher.closeLastMapped();
        }
    }
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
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

    // At (10, 10) with 1280 by 720, scaled by the screen's DPI.
    const QStringList window = lines.filter(QRegularExpression("^window ")).value(0).split(' ');
    ASSERT_EQ(window.size(), 9) << run.out.toStdString();
    const double scale = window[6].toInt() / 96.0;
    EXPECT_EQ(window[1].toInt(), int(10 * scale));
    EXPECT_EQ(window[2].toInt(), int(10 * scale));
    EXPECT_EQ(window[3].toInt(), int(1280 * scale));
    EXPECT_EQ(window[4].toInt(), int(720 * scale));
    EXPECT_EQ(window[8], "Vaylo");
}

TEST(Bundle, ShowsItsWindowAtTheFirstFrameAndExitsZeroWhenClosed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    makeBundle(dir.path(), true);
    const struct {
        const char* how;
        const char* closeArgument;
        bool closedByTest;
    } closes[] = {
        {"closed by the user", "--no-op", true},
        // From the application's own code, which is unloaded with the engine.
        {"closed by the application", "--close-when-shown", false},
    };
    for (const auto& row : closes) {
        SCOPED_TRACE(row.how);
        const BundleRun run = runBundle(
            dir.path(), {"--content", row.closeArgument, "a b", "", "grüße"}, row.closedByTest);
        ASSERT_TRUE(run.finished) << run.out.toStdString() << run.err.toStdString();
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        expectShownAtFirstFrame(run, row.closeArgument);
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
