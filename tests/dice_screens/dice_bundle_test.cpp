// The real bundle under X with a window manager, as on a desktop: the dice roller thrown by a
// flick on its 3D table, then from the keyboard. Pointer and keys go through xdotool; places are
// taken from the window's 1280 by 720 content, wherever the window manager put it.
#include "../runner_linux/bundle_user.h"

#include <QCoreApplication>
#include <QPoint>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace vaylo::test;

// Where the window manager put the window's content on the screen.
QPoint contentOrigin() {
    QProcess query;
    query.start(QStringLiteral("xdotool"),
                {"search", "--onlyvisible", "--name", "^Vaylo$", "getwindowgeometry", "--shell"});
    query.waitForFinished(5000);
    const QString out = QString::fromUtf8(query.readAllStandardOutput());
    const auto x = QRegularExpression(QStringLiteral("X=(\\d+)")).match(out);
    const auto y = QRegularExpression(QStringLiteral("Y=(\\d+)")).match(out);
    return {x.hasMatch() ? x.captured(1).toInt() : 10, y.hasMatch() ? y.captured(1).toInt() : 10};
}

// A quick upward drag across the table, released while it moves.
void flickTheTable(QPoint origin) {
    const QPoint from = origin + QPoint(438, 550);
    QStringList steps = {"mousemove", QString::number(from.x()), QString::number(from.y()),
                         "mousedown", "1"};
    for (int i = 1; i <= 6; ++i)
        steps << "sleep"
              << "0.016"
              << "mousemove" << QString::number(from.x() + 4) << QString::number(from.y() - 35 * i);
    steps << "mouseup"
          << "1";
    xdotool(steps);
}

TEST(DiceBundle, AfterAFlickOnTheTableEnterThrowsAgain) {
    if (!xdotoolPresent())
        GTEST_SKIP() << "xdotool is missing";
    const QString windowManager = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (windowManager.isEmpty())
        GTEST_SKIP() << "openbox is missing";
    // On a display that has its own window manager this one leaves at once.
    QProcess manager;
    manager.start(windowManager, {});
    pause(1000);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess app;
    app.setProcessChannelMode(QProcess::MergedChannels);
    ASSERT_TRUE(startBundle(app, QStringLiteral(VAYLO_BUNDLE_PROGRAM), home.path()));
    pause(2500);
    const QPoint origin = contentOrigin();

    click(origin.x() + 166, origin.y() + 532);  // the Dice card
    pause(1500);
    click(origin.x() + 388, origin.y() + 665);  // THROW 2d6: the roller over its room
    // A flick while the room still loads throws nothing; once it has thrown, one entry is stored.
    bool thrown = false;
    for (int attempt = 0; attempt < 30 && !thrown; ++attempt) {
        pause(1000);
        flickTheTable(origin);
        thrown = waitForHistory(home.path(), 1, 1500);
    }
    ASSERT_TRUE(thrown);
    ASSERT_TRUE(waitForHistory(home.path(), 1, 30000));
    // The dice come to rest (the result is stored as they do); Enter is then the roll button's.
    pause(1500);
    xdotool({"key", "Return"});
    EXPECT_TRUE(waitForHistory(home.path(), 2, 30000)) << "Enter after a flick threw nothing";

    stopBundle(app);
    manager.terminate();
    manager.waitForFinished(3000);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
