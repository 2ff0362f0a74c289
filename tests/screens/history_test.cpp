/*
 * Tests the pure history helpers (day labels, clock texts, type styles and names, grouping by
 * local day, reading options) and then the history screen over an in-memory store. The screen
 * tests seed entries as a JSON string under HistoryService::kEntriesKey before calling open(), so
 * the entries are in the store when the screen loads. open() pushes the screen, records every
 * share content the screen asks for in `shared`, and waits until the screen has left the loading
 * state. clearWith() drives the clear dialog: bar button, dialog at depth 3, a choice, then back
 * to depth 2.
 */
#include "app/screens/history/history_grouping.h"
#include "app/screens/history/history_screen.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/widgets/clamped_text.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/settle.h"
#include "tests/support/test_app_services.h"
#include "tests/support/wait.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/base/virtual_clock.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vaylo {
namespace {

using Json = nlohmann::ordered_json;

// Builds one stored entry with a UTC ISO timestamp including milliseconds, so utc(2026, 12, 14, 7,
// 5) is stored as "2026-12-14T07:05:00.000Z". The "options" key is written only when given, which
// lets tests tell a missing key from an empty or non-array value.
Json entry(const char* type, const char* result, const QDateTime& moment,
           std::optional<Json> options = std::nullopt) {
    Json e = Json::object();
    e["type"] = type;
    e["result"] = result;
    e["timestamp"] = moment.toUTC().toString(Qt::ISODateWithMs).toStdString();
    if (options)
        e["options"] = *options;
    return e;
}

// Fixed in UTC so the grouping tests give the same instants whatever the machine's zone.
QDateTime utc(int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

// Today and the day before get words; any other day, past or future, is month/day/year with no
// zero padding, as in "12/3/2026".
TEST(HistoryGrouping, DayLabelsAndClockTexts) {
    const QDate today(2026, 12, 14);
    EXPECT_EQ(historyDayLabel(today, today), "Today");
    EXPECT_EQ(historyDayLabel(QDate(2026, 12, 13), today), "Yesterday");
    EXPECT_EQ(historyDayLabel(QDate(2026, 12, 3), today), "12/3/2026");
    EXPECT_EQ(historyDayLabel(QDate(2027, 1, 1), QDate(2027, 1, 2)), "Yesterday");  // across a year
    EXPECT_EQ(historyDayLabel(QDate(2026, 12, 15), today), "12/15/2026");           // a future day

    // The 12-hour edges: hour 0 shows as 12 AM, hour 12 as 12 PM, hours have no leading zero, and
    // minutes always have two digits.
    const std::vector<std::pair<QTime, QString>> clock = {
        {QTime(0, 7), "12:07 AM"},  {QTime(9, 5), "9:05 AM"},  {QTime(11, 59), "11:59 AM"},
        {QTime(12, 0), "12:00 PM"}, {QTime(13, 5), "1:05 PM"}, {QTime(23, 30), "11:30 PM"},
    };
    for (const auto& [time, text] : clock)
        EXPECT_EQ(historyClockText(time), text) << time.toString().toStdString();
}

// The lookup is exact: "Coin" and "" fall back to the default style, and so do "dice_craps" and
// "dice_cee_lo". Those two have names of their own below but no style of their own.
TEST(HistoryGrouping, TypeTableIsExactAndCaseSensitive) {
    EXPECT_EQ(historyTypeStyle("coin").shareTitle, "Coin Flip");
    EXPECT_EQ(historyTypeStyle("coin").color, QColor(0xFFFFC107));
    EXPECT_EQ(historyTypeStyle("lucky_ladder").shareTitle, "Dazod Avuzod");
    EXPECT_EQ(historyTypeStyle("match_cache").shareTitle, "Rozar Izide");
    for (const char* other : {"dice_craps", "dice_cee_lo", "Coin", ""}) {
        const HistoryTypeStyle& s = historyTypeStyle(other);
        EXPECT_EQ(s.shareTitle, "Vaylo Decision") << other;
        EXPECT_EQ(s.icon, 0xE889u) << other;
        EXPECT_EQ(s.color, QColor(0xFF9E9E9E)) << other;
    }
}

// Unknown types are shown with underscores as spaces and the first letter raised, so
// "some_new_tool" reads "Some new tool". "Match_cache" differs from a known type only in case, so
// it takes that same fallback. An emoji first character is kept as it is, and "" stays "".
TEST(HistoryGrouping, EveryTypeShowsItsToolsName) {
    const std::vector<std::pair<QString, QString>> names = {
        {"coin", "Coin Flip"},
        {"dice", "Dice"},
        {"dice_craps", "Craps"},
        {"dice_cee_lo", "Cee-lo"},
        {"duel", "Duel"},
        {"bracket", "Bracket"},
        {"wheel", "Wheel"},
        {"adventure", "Adventure"},
        {"gridlet", "Gridlet"},
        {"lucky_ladder", "Dazod Avuzod"},
        {"quest_roll", "Rizoz Azaz"},
        {"match_cache", "Rozar Izide"},
        {"some_new_tool", "Some new tool"},
        {"Match_cache", "Match cache"},
        {QString::fromUtf8("\U0001F3B2_dice"), QString::fromUtf8("\U0001F3B2 dice")},
        {"", ""},
    };
    for (const auto& [type, name] : names)
        EXPECT_EQ(historyTypeName(type), name) << type.toStdString();
}

// The same five entries are grouped in two zones. Groups keep the order in which their labels
// first appear, and a later entry whose label was already seen joins that earlier group.
TEST(HistoryGrouping, GroupsByLocalDayNotByUtc) {
    const QTimeZone plusTwo(2 * 3600);
    const QTimeZone minusFive(-5 * 3600);
    const QDateTime now = utc(2026, 12, 14, 12, 0);  // 14:00 at +2, 07:00 at -5
    const std::vector<Json> entries = {
        entry("coin", "Heads", utc(2026, 12, 14, 7, 5)),
        // 22:10 UTC on the 13th is 00:10 on the 14th at +2, but 17:10 on the 13th at -5.
        entry("lucky_ladder", "Rung 4", utc(2026, 12, 13, 22, 10)),
        entry("wheel", "Pizza", utc(2026, 12, 13, 9, 0)),
        entry("dice", "7", utc(2026, 12, 3, 10, 30)),
        entry("duel", "Tea", utc(2026, 12, 13, 8, 0)),  // back to an earlier label: same group
    };

    // At +2, now is 14:00 on the 14th. Coin (09:05) and ladder (00:10 on the 14th) are Today.
    // Wheel (11:00) and duel (10:00 on the 13th) are Yesterday, even though the 3rd's entry lies
    // between them. That makes three groups.
    const auto east = groupHistoryEntries(entries, now, plusTwo);
    ASSERT_EQ(east.size(), 3u);
    EXPECT_EQ(east[0].label, "Today");
    ASSERT_EQ(east[0].rows.size(), 2u);
    EXPECT_EQ(east[0].rows[0].subtitle, QString::fromUtf8("Coin Flip \u00B7 9:05 AM"));
    EXPECT_EQ(east[0].rows[1].subtitle, QString::fromUtf8("Dazod Avuzod \u00B7 12:10 AM"));
    EXPECT_EQ(east[1].label, "Yesterday");
    ASSERT_EQ(east[1].rows.size(), 2u);
    EXPECT_EQ(east[1].rows[0].result, "Pizza");
    EXPECT_EQ(east[1].rows[1].result, "Tea");
    EXPECT_EQ(east[2].label, "12/3/2026");

    // At -5, now is 07:00 on the 14th. Only the coin (02:05) is Today. Ladder (17:10), wheel
    // (04:00) and duel (03:00) all fall on the 13th.
    const auto west = groupHistoryEntries(entries, now, minusFive);
    ASSERT_EQ(west.size(), 3u);
    EXPECT_EQ(west[0].label, "Today");
    EXPECT_EQ(west[0].rows.size(), 1u);
    EXPECT_EQ(west[1].label, "Yesterday");
    EXPECT_EQ(west[1].rows[0].subtitle, QString::fromUtf8("Dazod Avuzod \u00B7 5:10 PM"));
}

// Only a JSON array gives options. An empty array still gives options, shown as "Options: " with a
// count of 0. A missing key or a string gives none. A non-string element such as 3 is printed as
// its number.
TEST(HistoryGrouping, OptionsOnlyFromAnArray) {
    const QDateTime t = utc(2026, 12, 14, 10, 0);
    const std::vector<Json> entries = {
        entry("wheel", "A", t, Json::array({"Pizza", "Sushi", "Tacos"})),
        entry("wheel", "B", t, Json::array()),
        entry("wheel", "C", t),
        entry("wheel", "D", t, Json("Pizza, Sushi")),
        entry("wheel", "E", t, Json::array({"x", 3})),
    };
    // With now equal to every timestamp in UTC, all five entries share one day and so form one
    // group, in input order.
    const auto groups = groupHistoryEntries(entries, t, QTimeZone::utc());
    ASSERT_EQ(groups.size(), 1u);
    const auto& rows = groups[0].rows;
    ASSERT_TRUE(rows[0].options);
    EXPECT_EQ(historyOptionsText(*rows[0].options), "Options: Pizza, Sushi, Tacos");
    EXPECT_EQ(historyDetailsSavedText(rows[0].options->size()), "3 details saved");
    ASSERT_TRUE(rows[1].options);
    EXPECT_EQ(historyOptionsText(*rows[1].options), "Options: ");
    EXPECT_EQ(historyDetailsSavedText(0), "0 details saved");
    EXPECT_FALSE(rows[2].options);
    EXPECT_FALSE(rows[3].options);
    ASSERT_TRUE(rows[4].options);
    EXPECT_EQ(historyOptionsText(*rows[4].options), "Options: x, 3");
}

// The page over a history in memory, with "today" fixed by a virtual clock.
class HistoryScreenTest : public ::testing::Test, public test::TestAppServices {
protected:
    // The virtual clock is fixed at 18:00 local time today, handed over in UTC. localToday()
    // builds times on the same local date, so seeded entries before 18:00 are earlier than now and
    // land under "Today".
    HistoryScreenTest()
        : TestAppServices(QDateTime(QDate::currentDate(), QTime(18, 0)).toUTC()),
          now(clock.nowUtc()) {}

    // Replaces the whole stored list with one JSON string; the entries are stored in the order
    // given.
    void seed(const std::vector<Json>& entries) {
        Json list = Json::array();
        for (const Json& e : entries)
            list.push_back(e);
        store.setString(HistoryService::kEntriesKey, QString::fromStdString(list.dump()));
    }

    QDateTime localToday(int h, int m) const {
        return QDateTime(QDate::currentDate(), QTime(h, m));
    }

    // The share factory returns an empty placeholder widget, so only the recorded content matters
    // here. The wait is an EXPECT, so a screen stuck loading is still returned and the caller's
    // state checks report it.
    HistoryScreen* open() {
        auto* screen = new HistoryScreen(
            services, [this](const HistoryShareContent& content, QWidget* parent) {
                shared.push_back(content);
                return new QWidget(parent);
            });
        (void)nav.navigator->push(screen);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return screen->state() != HistoryScreen::State::loading; }, test::kHangMs));
        return screen;
    }

    // Opens the clear dialog from the bar and presses `choice`.
    void clearWith(HistoryScreen* screen, const QString& choice, HistoryScreen::State expected) {
        // The bar button is found by its tooltip; if several match, the last one is clicked.
        QToolButton* clear = nullptr;
        for (QToolButton* b : screen->findChildren<QToolButton*>()) {
            if (b->toolTip() == "Clear All")
                clear = b;
        }
        ASSERT_TRUE(clear);
        clear->click();
        // The history screen sits at depth 2, so the dialog being up shows as depth 3.
        ASSERT_TRUE(nav.waitForDepth(3));
        QPushButton* button = nav.button(choice);
        ASSERT_TRUE(button);
        ASSERT_TRUE(nav.button("Clear") && nav.button("Cancel"));
        // The spy is made before the click so that an entriesShown sent while handling the answer
        // is not missed.
        QSignalSpy shown(screen, &HistoryScreen::entriesShown);
        button->click();
        ASSERT_TRUE(nav.waitForDepth(2));
        // The test waits for the signal only when the state has not yet reached `expected`. For
        // Cancel the state is already list, so there is no wait.
        if (expected != screen->state()) {
            ASSERT_TRUE(shown.wait(test::kHangMs));
        }
        EXPECT_EQ(screen->state(), expected);
    }

    QDateTime now;
    test::NavigatorWindow nav;
    std::vector<HistoryShareContent> shared;
};

// Results are drawn by ClampedText rather than QLabel, so both kinds are read. isVisible() also
// needs every ancestor to be shown, so hidden states drop out.
QStringList visibleTexts(QWidget* root) {
    QStringList out;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisible())
            out << label->text();
    for (ClampedText* text : root->findChildren<ClampedText*>())
        if (text->isVisible())
            out << text->text();
    return out;
}

TEST_F(HistoryScreenTest, EmptyHistoryShowsTheEmptyState) {
    HistoryScreen* screen = open();
    EXPECT_EQ(screen->state(), HistoryScreen::State::empty);
    EXPECT_TRUE(screen->groups().empty());
    const QStringList texts = visibleTexts(screen);
    EXPECT_TRUE(texts.contains("No history yet"));
    EXPECT_TRUE(texts.contains("Your decisions will appear here"));
}

// Both entries fall on today's local date. Share contents come in row order, so index 0 is the
// craps entry.
TEST_F(HistoryScreenTest, EntriesShowAsPlainTextRowsWithTheirShareContent) {
    seed({entry("dice_craps", "<b>Point</b> 8", localToday(13, 5), Json::array({"a", "b", "c"})),
          entry("coin", "Heads", localToday(0, 7))});
    HistoryScreen* screen = open();
    ASSERT_EQ(screen->state(), HistoryScreen::State::list);
    ASSERT_EQ(screen->groups().size(), 1u);
    EXPECT_EQ(screen->groups()[0].label, "Today");

    const QStringList texts = visibleTexts(screen);
    EXPECT_TRUE(texts.contains("Today"));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Craps \u00B7 1:05 PM")));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Coin Flip \u00B7 12:07 AM")));
    // The result is drawn as plain text (ClampedText never reads markup), never by a rich label.
    EXPECT_TRUE(texts.contains("<b>Point</b> 8"));
    // No label holds the markup string, so no QLabel could have read it as rich text.
    for (QLabel* label : screen->findChildren<QLabel*>())
        EXPECT_NE(label->text(), "<b>Point</b> 8");

    ASSERT_EQ(shared.size(), 2u);
    const CosmeticTheme& theme = cosmetics.activeTheme();
    // "dice_craps" has a name ("Craps" in the subtitle) but no style, so its share card uses the
    // default title and grey. Its second colour comes from the active theme.
    EXPECT_EQ(shared[0].title, "Vaylo Decision");
    EXPECT_EQ(shared[0].result, "<b>Point</b> 8");
    EXPECT_EQ(shared[0].detail, "Today");
    EXPECT_EQ(shared[0].label, theme.name);
    EXPECT_EQ(shared[0].buttonText, "SHARE");
    ASSERT_EQ(shared[0].colors.size(), 2u);
    EXPECT_EQ(shared[0].colors[0], QColor(0xFF9E9E9E));
    EXPECT_EQ(shared[0].colors[1], QColor::fromRgba(theme.secondary));
    // The stats come from the options count. The coin entry has no options, so its stats are
    // absent.
    EXPECT_EQ(shared[0].stats, QStringList{"3 details saved"});
    EXPECT_EQ(shared[1].title, "Coin Flip");
    EXPECT_FALSE(shared[1].stats);
}

TEST_F(HistoryScreenTest, TappingARowShowsItsOptionsOnlyWhenItHasThem) {
    seed({entry("wheel", "Sushi", localToday(10, 0), Json::array({"Pizza", "<i>Sushi</i>"})),
          entry("coin", "Tails", localToday(9, 0))});
    HistoryScreen* screen = open();
    ASSERT_EQ(screen->state(), HistoryScreen::State::list);

    // Rows are found by their card property and an accessible name equal to the result.
    auto row = [&](const QString& result) -> QWidget* {
        for (QWidget* w : screen->findChildren<QWidget*>()) {
            if (w->property("vayloCard").toBool() && w->accessibleName() == result)
                return w;
        }
        return nullptr;
    };
    ASSERT_TRUE(row("Tails") && row("Sushi"));
    QTest::mouseClick(row("Tails"), Qt::LeftButton, {}, QPoint(10, 10));  // no options
    // Waiting for layout gives a dialog the chance to open; the depth check then shows that none
    // did.
    ASSERT_TRUE(test::waitForLayout(*nav.window));
    EXPECT_EQ(nav.navigator->depth(), 2);

    QTest::mouseClick(row("Sushi"), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(nav.waitForDepth(3));
    // Shown as plain text: ClampedText never reads markup.
    auto* body = nav.navigator->currentRoute()->findChild<ClampedText*>("dialogContent");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->text(), "Options: Pizza, <i>Sushi</i>");
    ASSERT_TRUE(nav.button("OK"));
    nav.button("OK")->click();
    EXPECT_TRUE(nav.waitForDepth(2));
}

// Cancel leaves the stored key in place. Clear removes the key itself, not just its contents.
TEST_F(HistoryScreenTest, CancelKeepsTheListAndClearEmptiesIt) {
    seed({entry("coin", "Heads", localToday(11, 0))});
    HistoryScreen* screen = open();
    ASSERT_EQ(screen->state(), HistoryScreen::State::list);

    clearWith(screen, "Cancel", HistoryScreen::State::list);
    EXPECT_TRUE(store.containsKey(HistoryService::kEntriesKey));
    EXPECT_EQ(screen->groups().size(), 1u);

    clearWith(screen, "Clear", HistoryScreen::State::empty);
    EXPECT_FALSE(store.containsKey(HistoryService::kEntriesKey));
    EXPECT_TRUE(visibleTexts(screen).contains("No history yet"));
}

TEST_F(HistoryScreenTest, AFailedClearLeavesTheListInPlaceAndSaysSo) {
    seed({entry("coin", "Heads", localToday(11, 0))});
    HistoryScreen* screen = open();
    ASSERT_EQ(screen->state(), HistoryScreen::State::list);
    // Each case pairs a write-failure kind with the snack-bar message the screen must show for it.
    SnackBarHost* bars = nav.navigator->snackBars();
    const struct {
        bool lasting;
        QString message;
    } cases[] = {{false, HistoryScreen::kClearFailedMessage},
                 {true, HistoryScreen::kClearImpossibleMessage}};
    for (const auto& c : cases) {
        // Any current bar is hidden first, so a message left from the previous case does not
        // satisfy the wait below.
        bars->hideCurrent();
        store.setFailWrites(true, c.lasting);
        clearWith(screen, "Clear", HistoryScreen::State::list);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !bars->currentMessage().isEmpty(); }, test::kHangMs));
        EXPECT_EQ(bars->currentMessage(), c.message);
        EXPECT_EQ(screen->state(), HistoryScreen::State::list);
        EXPECT_EQ(screen->groups().size(), 1u);
    }
    // With writes working again, the key is still stored: neither failed clear removed anything.
    store.setFailWrites(false);
    EXPECT_TRUE(store.containsKey(HistoryService::kEntriesKey));
}

TEST_F(HistoryScreenTest, EnterInTheClearDialogKeepsTheHistory) {
    // The window must be active so the dialog's focus is real and the Return key reaches the
    // focused button.
    nav.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(nav.window.get(), test::kHangMs));
    seed({entry("coin", "Heads", localToday(11, 0))});
    HistoryScreen* screen = open();
    for (QToolButton* b : screen->findChildren<QToolButton*>()) {
        if (b->toolTip() == "Clear All")
            b->click();
    }
    ASSERT_TRUE(nav.waitForDepth(3));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    // Cancel holds the focus, so Return answers Cancel and the history stays.
    EXPECT_EQ(qobject_cast<QPushButton*>(focused), nav.button("Cancel"));
    // QPointer turns null once the dialog is deleted, which is the sign that its answer has been
    // delivered.
    const QPointer<QWidget> dialog = nav.navigator->currentRoute();
    QTest::keyClick(focused, Qt::Key_Return);
    ASSERT_TRUE(nav.waitForDepth(2));
    // Gone, its answer handed to the screen, and whatever that started has run.
    ASSERT_TRUE(test::waitUntil([&] { return dialog.isNull(); }));
    ASSERT_TRUE(test::waitForLayout(*nav.window));
    EXPECT_EQ(screen->state(), HistoryScreen::State::list);
    EXPECT_TRUE(store.containsKey(HistoryService::kEntriesKey));
}

TEST_F(HistoryScreenTest, AVeryLongResultWrapsAndNothingScrollsSideways) {
    // A duel won by a 500-character name, once as one unbroken word and once as words.
    const QString word = QString(500, QLatin1Char('W'));
    // "Wander " is 7 characters, so the loop stops at 72 repeats (504 characters), or 503 once
    // trimmed. That is still at least 500, so the clamp test below treats it as long.
    QString words;
    while (words.size() < 500)
        words += QStringLiteral("Wander ");
    seed({entry("duel", word.toUtf8().constData(), localToday(12, 0),
                Json::array({word.toStdString(), "B"})),
          entry("duel", words.trimmed().toUtf8().constData(), localToday(11, 0)),
          entry("coin", "Heads", localToday(10, 0))});
    auto* screen = new HistoryScreen(services, [](const HistoryShareContent&, QWidget* parent) {
        auto* button = new QWidget(parent);
        button->setObjectName("share");
        button->setFixedSize(44, 44);
        return button;
    });
    (void)nav.navigator->push(screen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state() == HistoryScreen::State::list; }));
    for (const int width : {800, 420}) {
        nav.window->resize(width, 700);
        // The navigator is sized together with the window, so the screen's width follows each
        // case.
        nav.navigator->setGeometry(0, 0, width, 700);
        QApplication::processEvents();
        auto* scroll = screen->findChild<QScrollArea*>();
        ASSERT_TRUE(scroll && scroll->widget());
        const int viewport = scroll->viewport()->width();
        EXPECT_LE(scroll->widget()->width(), viewport) << width;
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << width;
        // Each of the three rows has one 44x44 share widget, and each must lie fully inside the
        // viewport horizontally.
        const QList<QWidget*> shares = scroll->widget()->findChildren<QWidget*>("share");
        ASSERT_EQ(shares.size(), 3);
        for (QWidget* share : shares) {
            const QRect inViewport(share->mapTo(scroll->viewport(), QPoint()), share->size());
            EXPECT_GE(inViewport.left(), 0) << width;
            EXPECT_LE(inViewport.right(), viewport) << width;
        }
        // Both long results end in an ellipsis after three lines; the short one is whole.
        for (ClampedText* text : scroll->widget()->findChildren<ClampedText*>("historyResult")) {
            const QStringList lines = text->linesFor(text->width());
            // Both long results (500 and 503 characters) are cut to three lines ending in U+2026.
            // "Heads" stays on one line.
            if (text->text().size() >= 500) {
                EXPECT_EQ(lines.size(), 3) << width;
                EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << width;
                // The box must hold all three lines, allowing one pixel for rounding.
                EXPECT_GE(text->height(), 3 * text->fontMetrics().lineSpacing() - 1) << width;
            } else {
                EXPECT_EQ(lines, QStringList{"Heads"});
            }
        }
    }
}

// The options dialog of a 500-character option without a space, and of 32 long options (taller
// than any window), at the default and the smallest window: the text wraps inside the word,
// nothing scrolls sideways, and the whole dialog with its OK button stays in the window.
TEST_F(HistoryScreenTest, LongOptionsWrapInTheirDialogAndOkStaysInView) {
    // "Long" holds a 500-character option with no space. "Many" holds 32 options, each "Option i "
    // followed by 70 o's. Both are tried at 1280x720 and at 400x560.
    const std::string word(500, 'W');
    Json many = Json::array();
    for (int i = 0; i < 32; ++i)
        many.push_back("Option " + std::to_string(i) + " " + std::string(70, 'o'));
    seed({entry("wheel", "Long", localToday(12, 0), Json::array({word, "B"})),
          entry("wheel", "Many", localToday(11, 0), many)});
    HistoryScreen* screen = open();
    ASSERT_EQ(screen->state(), HistoryScreen::State::list);
    auto row = [&](const QString& result) -> QWidget* {
        for (QWidget* w : screen->findChildren<QWidget*>())
            if (w->property("vayloCard").toBool() && w->accessibleName() == result)
                return w;
        return nullptr;
    };
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{1280, 720}, Size{400, 560}}) {
        nav.window->resize(size.w, size.h);
        nav.navigator->setGeometry(0, 0, size.w, size.h);
        QApplication::processEvents();
        for (const QString& result : {QStringLiteral("Long"), QStringLiteral("Many")}) {
            const std::string where =
                result.toStdString() + " " + std::to_string(size.w) + "x" + std::to_string(size.h);
            ASSERT_TRUE(row(result)) << where;
            QTest::mouseClick(row(result), Qt::LeftButton, {}, QPoint(10, 10));
            ASSERT_TRUE(nav.waitForDepth(3)) << where;
            ASSERT_TRUE(test::waitForLayout(*nav.window)) << where;  // the entrance
            QWidget* route = nav.navigator->currentRoute();
            const QRect window(QPoint(), nav.window->size());
            auto inWindow = [&](QWidget* w) {
                return QRect(w->mapTo(nav.window.get(), QPoint()), w->size());
            };
            // Nothing of the dialog reaches past the window or is narrower than it needs (its
            // text cut), and OK is whole inside the window.
            for (QWidget* w : route->findChildren<QWidget*>()) {
                // Every visible part of the dialog must stay inside the window's width and must
                // not be narrower than its own minimum size hint.
                if (!w->isVisible())
                    continue;
                const QRect r = inWindow(w);
                EXPECT_TRUE(r.left() >= 0 && r.right() < window.width())
                    << where << " " << w->metaObject()->className();
                EXPECT_LE(w->minimumSizeHint().width(), w->width())
                    << where << " " << w->metaObject()->className();
            }
            QPushButton* ok = nav.button("OK");
            ASSERT_TRUE(ok) << where;
            EXPECT_TRUE(window.contains(inWindow(ok))) << where;
            auto* body = route->findChild<ClampedText*>("dialogContent");
            auto* scroll = route->findChild<QScrollArea*>("dialogScroll");
            ASSERT_TRUE(body && scroll) << where;
            EXPECT_TRUE(window.contains(inWindow(scroll))) << where;
            EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << where;
            EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width()) << where;
            EXPECT_LE(body->width(), scroll->viewport()->width()) << where;
            // Every option is there, in lines that fit the body.
            const QStringList lines = body->linesFor(body->width());
            const QFontMetricsF metrics(body->font());
            for (const QString& line : lines)
                EXPECT_LE(metrics.horizontalAdvance(line), body->width() + 0.5) << where;
            EXPECT_EQ(lines.join(QString()).remove(QLatin1Char(' ')),
                      body->text().remove(QLatin1Char(' ')))
                << where;
            // The body is as tall as all its lines, less one pixel for rounding.
            EXPECT_GE(body->height(), int(lines.size() * metrics.lineSpacing()) - 1) << where;
            // The scroll area ends above the OK button, so the text never covers it.
            EXPECT_TRUE(inWindow(scroll).bottom() < inWindow(ok).top()) << where;
            if (result == QStringLiteral("Many")) {
                // Taller than the window: the text scrolls up and down, by keyboard too.
                EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << where;
                // The scroll area takes tab focus, and Page Down must move its scroll bar off 0.
                EXPECT_TRUE(scroll->focusPolicy() & Qt::TabFocus) << where;
                QTest::keyClick(scroll, Qt::Key_PageDown);
                EXPECT_GT(scroll->verticalScrollBar()->value(), 0) << where;
            }
            ok->click();
            ASSERT_TRUE(nav.waitForDepth(2)) << where;
        }
    }
}

// When reads fail, the screen shows the empty state rather than staying in loading or showing a
// list.
TEST_F(HistoryScreenTest, AnUnreadableStoreShowsTheEmptyState) {
    seed({entry("coin", "Heads", localToday(11, 0))});
    store.setFailReads(true);
    HistoryScreen* screen = open();
    EXPECT_EQ(screen->state(), HistoryScreen::State::empty);
}

}  // namespace
}  // namespace vaylo
