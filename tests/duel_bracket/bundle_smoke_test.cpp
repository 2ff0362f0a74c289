// The real bundle under X, used as a user would: the Duel card, DUEL, and the game played out to
// its winner; then the Bracket card, START BRACKET and seven taps to the champion. Both end in
// the stored history. Pointer input goes through xdotool; the window sits at (10, 10) with its
// 1280 by 720 size, so the cards and buttons are at fixed places.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

void xdotool(const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0)
        << arguments.join(' ').toStdString();
}

void click(int x, int y) {
    xdotool({"mousemove", QString::number(x), QString::number(y), "click", "1"});
}

void pause(int ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
}

// The stored history, newest first (empty until the first entry is written).
nlohmann::json historyIn(const QString& home) {
    QFile file(home + "/.local/share/vaylo/preferences.json");
    if (!file.open(QIODevice::ReadOnly))
        return nlohmann::json::array();
    const auto document = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (!document.is_object() || !document.contains("history_entries"))
        return nlohmann::json::array();
    const auto& text = document["history_entries"];
    if (!text.is_string())
        return nlohmann::json::array();
    return nlohmann::json::parse(text.get<std::string>(), nullptr, false);
}

bool waitForHistory(const QString& home, std::size_t entries, int ms) {
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        const auto history = historyIn(home);
        if (history.is_array() && history.size() >= entries)
            return true;
        pause(100);
    }
    return false;
}

TEST(DuelBracketBundle, DuelToItsWinnerAndBracketToItsChampion) {
    if (QProcess::execute(QStringLiteral("xdotool"), {"version"}) != 0)
        GTEST_SKIP() << "xdotool is missing";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.remove("XDG_DATA_HOME");
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(VAYLO_BUNDLE_PROGRAM), {});
    ASSERT_TRUE(app.waitForStarted());
    const QDeadlineTimer shown(30000);
    bool mapped = false;
    while (!shown.hasExpired() && !mapped) {
        mapped =
            QProcess::execute("xdotool", {"search", "--onlyvisible", "--name", "^Vaylo$"}) == 0;
        pause(200);
    }
    ASSERT_TRUE(mapped);
    pause(2500);

    click(490, 560);  // the Duel card
    pause(1500);
    click(169, 661);  // DUEL in the wide setup
    // Nobody strikes: the serve runs into one of the goals within a few seconds.
    ASSERT_TRUE(waitForHistory(home.path(), 1, 15000));
    auto history = historyIn(home.path());
    EXPECT_EQ(history[0]["type"], "duel");
    EXPECT_TRUE(history[0]["result"] == "Option A" || history[0]["result"] == "Option B");
    EXPECT_EQ(history[0]["options"], nlohmann::json::array({"Option A", "Option B"}));

    xdotool({"key", "Escape"});  // back to the hub
    pause(1200);
    click(800, 560);  // the Bracket card
    pause(1500);
    click(650, 530);  // START BRACKET with the eight sampled foods
    pause(1000);
    for (int match = 0; match < 7; ++match) {
        click(320, 268);  // the left card
        pause(700);
    }
    ASSERT_TRUE(waitForHistory(home.path(), 2, 10000));
    history = historyIn(home.path());
    EXPECT_EQ(history[0]["type"], "bracket");
    ASSERT_EQ(history[0]["options"].size(), 8u);
    EXPECT_EQ(history[0]["result"], history[0]["options"][0]);  // the left card won every match

    app.terminate();
    if (!app.waitForFinished(5000))
        app.kill();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
