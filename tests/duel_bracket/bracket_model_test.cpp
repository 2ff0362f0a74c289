/*
 * Tests BracketModel, a single-elimination bracket: parsing the choices text, start checks,
 * seeding, matches decided by taps or by timed fate picks, and the map's column titles. Each model
 * takes a VirtualClock and a SeededRandom, so a seed fixes the draw and clock.advance runs the 650
 * ms fate pick without real waiting. onEvent reports clash, advance and champion in the order they
 * happen.
 */
#include "app/screens/bracket/bracket_model.h"
#include "toolkit/base/virtual_clock.h"

#include <gtest/gtest.h>

#include <set>

namespace vaylo {
namespace {

// Makes "Choice 1" through "Choice n".
QStringList names(int n) {
    QStringList list;
    for (int i = 1; i <= n; ++i)
        list.append(QStringLiteral("Choice %1").arg(i));
    return list;
}

// Choices split on newlines and commas, are trimmed, and blank ones dropped. Duplicates are
// removed regardless of case, keeping the first spelling and the order first seen ("b, a, a" gives
// b, a). Markup stays as plain text, and each name keeps at most 80 characters.
TEST(BracketModel, ParsesChoices) {
    const QString longName(200, QLatin1Char('x'));
    const struct {
        QString text;
        QStringList expected;
    } cases[] = {
        {"Pizza\npizza\nPIZZA", {"Pizza"}},
        {"a,,b\n\n  c  ", {"a", "b", "c"}},
        {"   \n\t\n,", {}},
        {"b, a, a", {"b", "a"}},
        {QString::fromUtf8("🍕 Pizza\n🍕 pizza\nשלום\n<b>bold</b>"),
         {QString::fromUtf8("🍕 Pizza"), QString::fromUtf8("שלום"), "<b>bold</b>"}},
        // A choice longer than the field's limit keeps its first 80 characters.
        {longName + "\n" + longName.toUpper(), {longName.left(80)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BracketModel::parseOptions(c.text), c.expected) << c.text.toStdString();
}

// Under four choices the message asks for four; from four up but short of the bracket size it
// names the size. A refused start stays in setup, nullopt means battle began, and reset() returns
// the model to setup between cases.
TEST(BracketModel, StartRefusesTooFewChoices) {
    VirtualClock clock;
    SeededRandom random(1);
    BracketModel model(clock, random);
    const struct {
        int choices, size;
        std::optional<QString> message;
    } cases[] = {
        {3, 4, "Add at least 4 choices"},
        {3, 16, "Add at least 4 choices"},
        {0, 8, "Add at least 4 choices"},
        {7, 8, "Need 8 choices for this bracket"},
        {10, 16, "Need 16 choices for this bracket"},
        {4, 4, std::nullopt},
    };
    for (const auto& c : cases) {
        model.reset();
        EXPECT_EQ(model.start(names(c.choices), c.size), c.message) << c.choices << "/" << c.size;
        EXPECT_EQ(model.phase(), c.message ? BracketPhase::setup : BracketPhase::battle);
    }
}

// Over 20 seeds, only the first eight of ten choices are seeded, the first round equals entries(),
// and more than five distinct opening pairs show that the order varies with the seed.
TEST(BracketModel, SeedsTheFirstChoicesInRandomOrder) {
    VirtualClock clock;
    std::set<QString> firstPairs;
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        SeededRandom random(seed);
        BracketModel model(clock, random);
        ASSERT_FALSE(model.start(names(10), 8));
        QStringList sorted = model.entries();
        sorted.sort();
        QStringList expected = names(8);
        expected.sort();
        EXPECT_EQ(sorted, expected);  // the first eight, never choices 9 and 10
        EXPECT_EQ(model.rounds(), QList<QStringList>{model.entries()});
        firstPairs.insert(model.leftName() + "|" + model.rightName());
    }
    EXPECT_GT(firstPairs.size(), 5u);
}

// advance(false) picks the left contestant and true the right: match 1 gives seeded[0], match 2
// gives seeded[3], the final seeded[3]. Every pick emits clash, a round that closes adds advance,
// and the final adds champion instead.
TEST(BracketModel, FourEntrantsByTaps) {
    VirtualClock clock;
    SeededRandom random(2);
    BracketModel model(clock, random);
    std::vector<BracketEvent> events;
    model.onEvent = [&](BracketEvent e) { events.push_back(e); };
    ASSERT_FALSE(model.start({"w", "x", "y", "z"}, 4));
    const QStringList seeded = model.entries();
    EXPECT_EQ(model.heading(), "Round 1 - Match 1 of 2");
    model.advance(false);
    EXPECT_EQ(model.heading(), "Round 1 - Match 2 of 2");
    // The first winner shows as the next column while the round runs.
    EXPECT_EQ(model.visibleRounds().value(1), QStringList{seeded[0]});
    model.advance(true);
    EXPECT_EQ(model.heading(), "Round 2 - Match 1 of 1");
    EXPECT_EQ(model.contestants(), (QStringList{seeded[0], seeded[3]}));
    model.advance(true);
    EXPECT_EQ(model.phase(), BracketPhase::complete);
    EXPECT_EQ(model.champion(), seeded[3]);
    EXPECT_EQ(model.rounds().size(), 3);
    EXPECT_EQ(model.rounds().last(), QStringList{seeded[3]});
    EXPECT_EQ(events, (std::vector<BracketEvent>{BracketEvent::clash, BracketEvent::clash,
                                                 BracketEvent::advance, BracketEvent::clash,
                                                 BracketEvent::champion}));
    model.advance(false);  // nothing after the champion
    EXPECT_EQ(events.size(), 5u);
}

// Sixteen entrants take 15 matches. Each fate pick stays busy for exactly 650 ms (still battling
// at 649), and taps during it are ignored. Advance fires for the three rounds before the final.
// The five rounds halve from 16 to 1.
TEST(BracketModel, SixteenEntrantsByFateInVirtualTime) {
    VirtualClock clock;
    SeededRandom random(11);
    BracketModel model(clock, random);
    int clashes = 0;
    int advances = 0;
    model.onEvent = [&](BracketEvent e) {
        clashes += e == BracketEvent::clash;
        advances += e == BracketEvent::advance;
    };
    ASSERT_FALSE(model.start(names(16), 16));
    EXPECT_EQ(BracketModel::columnCount(16), 5);
    int picks = 0;
    while (model.phase() == BracketPhase::battle) {
        const QString left = model.leftName();
        const QString right = model.rightName();
        model.letFatePick();
        ASSERT_TRUE(model.isBattling());
        model.advance(false);  // taps are ignored while a pick runs
        clock.advance(649);
        ASSERT_TRUE(model.isBattling());
        clock.advance(1);
        ASSERT_FALSE(model.isBattling());
        ++picks;
        // The pick is one of the two contestants of the match.
        const QString picked = model.phase() == BracketPhase::complete ? *model.champion()
                               : model.winners().isEmpty()             ? model.contestants().last()
                                                                       : model.winners().last();
        EXPECT_TRUE(picked == left || picked == right) << picked.toStdString();
    }
    EXPECT_EQ(picks, 15);
    EXPECT_EQ(clashes, 15);
    EXPECT_EQ(advances, 3);
    ASSERT_EQ(model.rounds().size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(model.rounds()[i].size(), 16 >> i);
    // Every round's names came from the round before.
    for (int i = 1; i < 5; ++i) {
        for (const QString& name : model.rounds()[i])
            EXPECT_TRUE(model.rounds()[i - 1].contains(name));
    }
    EXPECT_EQ(model.champion(), model.rounds()[4][0]);
}

// Two presses leave one timer. A reset 300 ms into the wait drops the pick, so after a new start
// and 1000 ms no winner is recorded and the first match is still open; a new pick then decides
// after 650 ms.
TEST(BracketModel, FatePickIsSingleAndDroppedByANewBracket) {
    VirtualClock clock;
    SeededRandom random(4);
    BracketModel model(clock, random);
    ASSERT_FALSE(model.start(names(8), 8));
    model.letFatePick();
    model.letFatePick();  // a second press while battling does nothing
    EXPECT_EQ(clock.pendingTimers(), 1u);

    // "New bracket" during the wait, then a new start within the same 650 ms.
    clock.advance(300);
    model.reset();
    EXPECT_FALSE(model.isBattling());
    EXPECT_EQ(model.phase(), BracketPhase::setup);
    ASSERT_FALSE(model.start(names(8), 8));
    clock.advance(1000);
    EXPECT_TRUE(model.winners().isEmpty());  // the old pick decided nothing
    EXPECT_EQ(model.matchIndex(), 0);

    // A pick of the new bracket works as usual.
    model.letFatePick();
    clock.advance(650);
    EXPECT_EQ(model.winners().size(), 1);
}

// columnCount is the number of rounds plus a Winner column; the earlier rounds are titled R1, R2,
// and so on, and the last round is the Final.
TEST(BracketModel, MapColumns) {
    const struct {
        int entrants;
        QStringList titles;
    } cases[] = {
        {4, {"R1", "Final", "Winner"}},
        {8, {"R1", "R2", "Final", "Winner"}},
        {16, {"R1", "R2", "R3", "Final", "Winner"}},
    };
    for (const auto& c : cases) {
        const int columns = BracketModel::columnCount(c.entrants);
        QStringList titles;
        for (int i = 0; i < columns; ++i)
            titles.append(BracketModel::columnTitle(i, columns));
        EXPECT_EQ(titles, c.titles) << c.entrants;
    }
}

}  // namespace
}  // namespace vaylo
