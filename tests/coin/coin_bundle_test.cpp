// The real bundle under X, used as a user would: the Coin Flip card, a tap on the coin, the
// result stored in the history; back to the hub with the bar's back arrow, and the card opened
// and flipped once more; the flip's write when another copy holds the file's lock or a folder
// stands in the lock's place; and the flips the app made when another program writes a number
// over the history, whether a flip or only the History screen follows. Pointer input goes through
// xdotool; the cards, the bar's actions and the coin are at fixed places of the window's content,
// wherever the window lies on the screen (placeIn).
#include "../runner_linux/bundle_user.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPoint>
#include <QRect>
#include <QSaveFile>
#include <QSize>
#include <QTemporaryDir>

#include <sys/time.h>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using namespace vaylo::test;

// Places in a 1280 by 720 content.
const QPoint kCoin(640, 390);
const QPoint kCoinCard(170, 320);
const QPoint kBackArrow(28, 28);
const QPoint kHistoryAction(1156, 28);  // in the hub's bar

// Each row: the real bundle with a home folder of its own, xdotool to drive it.
class CoinBundle : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xdotoolPresent())
            GTEST_SKIP() << "xdotool is missing";
        ASSERT_TRUE(m_home.isValid());
    }

    QString home() const { return m_home.path(); }

    // Starts the bundle and opens the Coin Flip card, once the hub is painted (a click before
    // that opens nothing).
    bool startOnTheCoinCard() {
        return startBundle(m_app, QStringLiteral(VAYLO_BUNDLE_PROGRAM), home()) &&
               waitUntilStartedUp(m_app) &&
               clickUntilThePageChanges(placeIn(contentArea(m_app), kCoinCard), m_app);
    }

    // Back to the hub with the bar's back arrow, and the Coin Flip card opened again.
    bool backAndOpenTheCoinCardAgain() {
        const QRect content = contentArea(m_app);
        return clickUntilThePageChanges(placeIn(content, kBackArrow), content) &&
               clickUntilThePageChanges(placeIn(content, kCoinCard), content);
    }

    void tapTheCoin() { click(placeIn(contentArea(m_app), kCoin)); }

    QString dataFile() const { return home() + "/.local/share/vaylo/preferences.json"; }

    // Three flips, each on a fresh coin screen; the history they stored.
    nlohmann::json flipThreeTimes() {
        for (std::size_t n = 1; n <= 3; ++n) {
            if (n > 1 && !backAndOpenTheCoinCardAgain()) {
                ADD_FAILURE() << "the coin card did not open again";
                return {};
            }
            if (!flipUntilStored(n)) {
                ADD_FAILURE() << "flip " << n << " was not stored: " << runReport(m_app);
                return {};
            }
        }
        return historyIn(home());
    }

    // Another program sets the history in the data file to the number 5 while the app runs;
    // answers the bytes it leaves in the file.
    QByteArray writeANumberOverTheHistory() {
        QFile current(dataFile());
        if (!current.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no data file";
            return {};
        }
        auto document = nlohmann::json::parse(current.readAll().toStdString());
        document["history_entries"] = 5;
        const QByteArray bytes = QByteArray::fromStdString(document.dump());
        QSaveFile outside(dataFile());
        EXPECT_TRUE(outside.open(QIODevice::WriteOnly));
        outside.write(bytes);
        EXPECT_TRUE(outside.commit());
        return bytes;
    }

    // Taps the coin until a flip has been stored. A tap while the room still loads does nothing
    // and one while the coin flies is ignored, so the taps only ever start one flip; once the
    // result stands, a tap tosses the live coin and writes nothing.
    bool flipUntilStored(std::size_t entries) {
        const QDeadlineTimer deadline(kHangMs);
        while (!deadline.hasExpired()) {
            tapTheCoin();
            if (waitForHistory(home(), entries, kClickAnswerMs))
                return true;
        }
        return false;
    }

    QTemporaryDir m_home;
    QProcess m_app;
};

TEST_F(CoinBundle, TheCoinCardFlipsStoresTheResultAndGoesBack) {
    ASSERT_TRUE(startOnTheCoinCard()) << runReport(m_app);
    ASSERT_TRUE(flipUntilStored(1)) << runReport(m_app);
    auto history = historyIn(home());
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]["type"], "coin");
    EXPECT_TRUE(history[0]["result"] == "HEADS" || history[0]["result"] == "TAILS")
        << history.dump();
    EXPECT_FALSE(history[0].contains("options")) << history.dump();

    // Tapping the coin in the playground tosses it and stores nothing more: once the toss has
    // shown and the coin lies still again, the history still holds the one flip. The coin's own
    // place is watched, clear of the room's ambient motion.
    const QRect coin = placeIn(contentArea(m_app), QRect(500, 215, 280, 160));
    ASSERT_TRUE(waitUntilStill(coin, 0.05));
    const QImage lying = grabScreen(coin);
    tapTheCoin();
    ASSERT_TRUE(changesWithin(lying, coin, 0.1, kHangMs)) << "the tap did not toss the coin";
    ASSERT_TRUE(waitUntilStill(coin, 0.05)) << "the tossed coin did not come to rest";
    EXPECT_EQ(historyIn(home()).size(), 1u);

    ASSERT_TRUE(backAndOpenTheCoinCardAgain());  // a fresh coin screen
    ASSERT_TRUE(flipUntilStored(2)) << runReport(m_app);
    history = historyIn(home());
    EXPECT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0]["type"], "coin");

    stopBundle(m_app);
    const QString output = QString::fromUtf8(m_app.readAll());
    EXPECT_FALSE(output.contains("[Coin] flip failed")) << output.toStdString();
}

// A flip made while another copy of the app holds the file is kept in memory, and the app writes
// it by itself once the file is free, at the latest as it quits: nothing else changes after it.
TEST_F(CoinBundle, AFlipMadeWhileAnotherCopyHoldsTheFileIsWrittenOnceItIsFree) {
    const QString folder = home() + "/.local/share/vaylo";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(startOnTheCoinCard()) << runReport(m_app);

    // This process is the other copy: alive, on this host, its lock kept fresh.
    const QString lockPath = folder + "/preferences.json.lock";
    QLockFile other(lockPath);
    ASSERT_TRUE(other.tryLock(0));
    const QString kept = "; the change is kept until a write succeeds.";
    QString output;
    const QDeadlineTimer deadline(kHangMs);
    while (!output.contains(kept) && !deadline.hasExpired()) {
        tapTheCoin();
        for (int i = 0; i < 20 && !output.contains(kept); ++i) {
            ::utimes(QFile::encodeName(lockPath).constData(), nullptr);
            m_app.waitForReadyRead(100);
            output += QString::fromUtf8(m_app.readAll());
        }
    }
    ASSERT_TRUE(output.contains(kept)) << output.toStdString();
    EXPECT_FALSE(output.contains("lock file")) << "a live copy's lock is no broken lock";
    EXPECT_EQ(historyIn(home()).size(), 0u) << "written under another copy's lock";

    // The other copy lets go as the app is told to quit.
    m_app.terminate();
    other.unlock();
    ASSERT_TRUE(m_app.waitForFinished(kHangMs));
    output += QString::fromUtf8(m_app.readAll());
    EXPECT_FALSE(output.contains("lost at quit")) << output.toStdString();
    const auto history = historyIn(home());
    ASSERT_EQ(history.size(), 1u) << output.toStdString();
    EXPECT_EQ(history[0]["type"], "coin");
}

// A folder standing where the lock file belongs (no copy of the app holds it) is named in the
// log, and the flip is written at once: no copy is blamed, nothing waits for quit.
TEST_F(CoinBundle, AFolderAtTheLockPlaceNeitherStopsTheFlipNorBlamesACopy) {
    ASSERT_TRUE(QDir().mkpath(home() + "/.local/share/vaylo/preferences.json.lock"));
    ASSERT_TRUE(startOnTheCoinCard()) << runReport(m_app);
    ASSERT_TRUE(flipUntilStored(1)) << runReport(m_app);
    stopBundle(m_app);
    const QString output = QString::fromUtf8(m_app.readAll());
    EXPECT_TRUE(output.contains("Cannot take the lock file")) << output.toStdString();
    EXPECT_FALSE(output.contains("Another running copy")) << output.toStdString();
    EXPECT_FALSE(output.contains("lost at quit")) << output.toStdString();
}

// Another program sets the history the app showed to a number while the app runs: the next flip
// keeps every flip the app made, the outside bytes are copied aside and the log says so.
TEST_F(CoinBundle, ANumberWrittenOverTheHistoryFromOutsideLosesNoFlip) {
    ASSERT_TRUE(startOnTheCoinCard()) << runReport(m_app);
    const nlohmann::json shown = flipThreeTimes();
    ASSERT_EQ(shown.size(), 3u);
    const QString file = dataFile();
    const QByteArray outsideBytes = writeANumberOverTheHistory();

    ASSERT_TRUE(backAndOpenTheCoinCardAgain());
    // The notice of the copy may come up before the flip (a read meets the number first) or
    // after it; OK closes it.
    const QString told = "A saved value cannot be read";
    QString output;
    bool closed = false;
    const QDeadlineTimer deadline(kHangMs);
    while (historyIn(home()).size() < 4 && !deadline.hasExpired()) {
        output += QString::fromUtf8(m_app.readAll());
        if (!closed && output.contains(told)) {
            waitUntilStill(contentArea(m_app));
            xdotool({"key", "Return"});
            closed = true;
        }
        tapTheCoin();
        waitForHistory(home(), 4, kClickAnswerMs);
    }
    stopBundle(m_app);
    output += QString::fromUtf8(m_app.readAll());
    const nlohmann::json history = historyIn(home());
    ASSERT_EQ(history.size(), 4u) << output.toStdString();
    for (const auto& entry : shown) {
        EXPECT_NE(std::find(history.begin(), history.end(), entry), history.end())
            << "lost: " << entry.dump() << "\n"
            << output.toStdString();
    }
    EXPECT_TRUE(output.contains(told)) << output.toStdString();
    const QStringList copies =
        QDir(QFileInfo(file).path()).entryList({"preferences.json.damaged-*"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1) << output.toStdString();
    QFile copy(QFileInfo(file).path() + "/" + copies.front());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), outsideBytes);
}

// The same outside write, and then the user only opens the History screen and quits: every flip
// the screen showed is in the file once the app has ended, with no flip after the write.
TEST_F(CoinBundle, AfterANumberWrittenOverTheHistoryWhatTheHistoryShowsIsOnDiskAtQuit) {
    ASSERT_TRUE(startOnTheCoinCard()) << runReport(m_app);
    const nlohmann::json shown = flipThreeTimes();
    ASSERT_EQ(shown.size(), 3u);
    writeANumberOverTheHistory();

    const QRect content = contentArea(m_app);
    ASSERT_TRUE(clickUntilThePageChanges(placeIn(content, kBackArrow), content));
    ASSERT_TRUE(clickUntilThePageChanges(placeIn(content, kHistoryAction), content))
        << runReport(m_app);
    // The History screen's read meets the number; the log says what is kept.
    const QString told = "A saved value cannot be read";
    QString output;
    const QDeadlineTimer deadline(kHangMs);
    while (!output.contains(told) && !deadline.hasExpired()) {
        m_app.waitForReadyRead(kClickAnswerMs);
        output += QString::fromUtf8(m_app.readAll());
    }
    ASSERT_TRUE(output.contains(told)) << output.toStdString();
    stopBundle(m_app);
    output += QString::fromUtf8(m_app.readAll());

    const nlohmann::json history = historyIn(home());
    EXPECT_EQ(history.size(), 3u) << output.toStdString();
    for (const auto& entry : shown) {
        EXPECT_TRUE(std::find(history.begin(), history.end(), entry) != history.end())
            << "lost: " << entry.dump() << "\n"
            << output.toStdString();
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
