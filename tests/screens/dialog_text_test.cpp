// Texts in boxes sized from them: a dialog, sheet or notice shows each of its texts whole in the
// part of it that can be seen, whenever the window has room for it. Where a text is longer than
// the window allows, its box is as tall as the window lets it be and scrolls, with its scroll bar
// there from the start; a scroll bar never stands beside a text that has room.
//
// The history's options dialog is the table's first part: the real page in the real app window
// (its style, its scroll bars), an entry tapped as the user taps it, at the first window size and
// at the smallest.
#include "app/screens/account/account_deletion_sheet.h"
#include "app/screens/account/account_screen_controller.h"
#include "app/screens/dice/dice_roll_sheets.h"
#include "app/screens/games/common/game_page.h"
#include "app/screens/games/dazod_avuzod/race_rules_sheet.h"
#include "app/screens/games/gridlet/gridlet_screen.h"
#include "app/screens/games/rozar_izide/match_cache_screen.h"
#include "app/screens/history/history_screen.h"
#include "app/screens/home/home_screen.h"
#include "app/vaylo_app.h"
#include "app/widgets/clamped_text.h"
#include "app/widgets/saved_data_notice.h"
#include "runner/linux/window_placement.h"
#include "tests/shell/tool_services.h"
#include "tests/support/settle.h"
#include "tests/support/sheet_checks.h"
#include "tests/toolkit_base/coro_harness.h"
#include "toolkit/base/channel_client.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/json_file_preferences_store.h"
#include "toolkit/base/user_characters.h"
#include "toolkit/ui/bottom_sheet.h"
#include "toolkit/ui/modal_overlay.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"
#include "toolkit/ui/wrapped_label.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vaylo {
namespace {

const QSize kFirstWindow{1280, 720};

std::string sizeText(QSize size) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// The scroll area whose viewport holds `w`, or null.
const QAbstractScrollArea* scrollAround(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
            area && area->viewport() == p)
            return area;
    }
    return nullptr;
}

// Whether the open route is as tall as the window lets it be: a page, or a sheet or dialog
// whose panel wanted more height than it has.
bool atWindowLimit(const QWidget* route) {
    const auto* overlay = qobject_cast<const ModalOverlay*>(route);
    if (!overlay)
        return true;
    const QWidget* panel = overlay->panel();
    const int wanted = panel->hasHeightForWidth() ? panel->heightForWidth(panel->width())
                                                  : panel->sizeHint().height();
    return wanted > panel->height();
}

// The lines a text box draws at its width: how many, how tall and how wide they are.
struct LaidOut {
    QString text;
    qsizetype lines = 0;
    int height = 0;
    int width = 0;
};

LaidOut laidOut(const QWidget* w) {
    auto measured = [](const QString& text, const QStringList& lines, const QFont& font,
                       int chromeHeight) {
        const QFontMetricsF metrics(font);
        double widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        const qsizetype count = std::max<qsizetype>(1, lines.size());
        return LaidOut{text, count, int(std::ceil(count * metrics.lineSpacing())) + chromeHeight,
                       int(std::ceil(widest - 0.5))};
    };
    if (auto* clamped = qobject_cast<const ClampedText*>(w))
        return measured(clamped->text(), clamped->linesFor(clamped->width()), clamped->font(), 0);
    if (auto* wrapped = qobject_cast<const WrappedLabel*>(w)) {
        // Its lines one under the other, as Qt sets them.
        const QRect box = wrapped->contentsRect();
        const QStringList lines = wrapped->linesFor(box.width());
        LaidOut out = measured(wrapped->text(), lines, wrapped->font(), 0);
        out.height = wrapped->fontMetrics()
                         .boundingRect(QRect(0, 0, box.width(), 100000), int(wrapped->alignment()),
                                       lines.join(QLatin1Char('\n')))
                         .height() +
                     wrapped->height() - box.height();
        return out;
    }
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        const QRect box = label->contentsRect();
        const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
        const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, box.width(), 100000),
                                                               flags, label->text());
        const int lines = std::max(
            1, int(std::lround(double(needed.height()) / label->fontMetrics().lineSpacing())));
        return {label->text(), lines, needed.height() + (label->height() - box.height()),
                needed.width() + (label->width() - box.width())};
    }
    return {};
}

// Every text of the open `route` is whole where it can be seen: as wide and as tall as its box
// and shown in it; where it is not shown whole, the route is at the window's limit and the scroll
// bar that brings the rest is there. A scroll bar shows only at that limit. `sizing` tells how
// the route was sized, for the failure message.
void expectTextsWhole(QWidget* route, const QWidget* window, const std::string& where,
                      const std::string& sizing = {}) {
    const bool limit = atWindowLimit(route);
    for (const QAbstractScrollArea* area : route->findChildren<QAbstractScrollArea*>()) {
        if (!area->isVisible())
            continue;
        EXPECT_TRUE(limit || !area->verticalScrollBar()->isVisible())
            << where << ": a scroll bar beside text that has room (" << area->viewport()->width()
            << " wide, " << area->verticalScrollBar()->maximum() << " px to scroll)" << sizing;
        EXPECT_TRUE(area->verticalScrollBar()->maximum() == 0 ||
                    area->verticalScrollBar()->isVisible())
            << where << ": " << area->verticalScrollBar()->maximum()
            << " px to scroll without a scroll bar";
    }
    for (QWidget* w : route->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        const LaidOut text = laidOut(w);
        if (text.text.trimmed().isEmpty())
            continue;
        const auto* label = qobject_cast<const QLabel*>(w);
        if (label && (!label->pixmap().isNull() || label->textFormat() == Qt::RichText))
            continue;
        const std::string quoted = "'" + cutText(text.text, 60).toStdString() + "'";
        // The box holds its lines (a label's metrics may count a pixel or two of leading more).
        EXPECT_TRUE(text.width <= w->width() && text.height <= w->height() + 2)
            << where << ": " << quoted << " takes " << text.lines << " lines, " << text.width << "x"
            << text.height << " px, and has " << w->width() << "x" << w->height() << sizing;
        // And they show where the text is seen.
        const QRect rect(w->mapTo(window, QPoint(0, 0)), QSize(std::min(w->width(), text.width),
                                                               std::min(w->height(), text.height)));
        const QRect seen = test::visiblePart(w, window) & rect;
        if (seen == rect)
            continue;
        const QAbstractScrollArea* area = scrollAround(w);
        // Scrolled out of view up or down, never cut at a side.
        EXPECT_TRUE(limit && area && area->verticalScrollBar()->isVisible() &&
                    (seen.isEmpty() || seen.width() == rect.width()))
            << where << ": " << quoted << " shows " << seen.width() << "x" << seen.height()
            << " of its " << rect.width() << "x" << text.height << " px (" << text.lines
            << " lines at " << w->width() << ")" << (limit ? "" : " while the window has room")
            << sizing;
    }
}

struct OptionsRow {
    const char* name;
    QStringList options;
};

QStringList numbered(int n, const QString& stem) {
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << stem + QString::number(i);
    return out;
}

// One word of 80 letters, the most a field takes.
const QString kLongWord =
    QStringLiteral(
        "Taumatawhakatangihangakoauauotamateaturipukakapikimaungahoronukupokaiwhenuakitanatahu")
        .left(80);

std::vector<OptionsRow> optionsRows() {
    std::vector<OptionsRow> rows = {
        // Three lists seen ending just past a line, their last word hidden.
        {"food",
         {"Wings", "Omakase", "Korean BBQ", "Burgers", "Fried chicken", "Gyros", "BBQ",
          "Burritos"}},
        {"emoji",
         {QString::fromUtf8("\U0001F375 Tea"), QString::fromUtf8("\U0001F4DA Book"),
          QString::fromUtf8("\U0001F3AE Arcade"), QString::fromUtf8("\U0001F3A8 Museum"),
          QString::fromUtf8("\U0001F6D2 Market"), QString::fromUtf8("\U0001F333 Park")}},
        {"race", {"You 24", "Fate 22", "Your rolls 10", "Fate rolls 9"}},
        {"one item", {"Tacos"}},
        {"no item", {}},
        {"one long word", {kLongWord}},
        {"long word among short", {"Go", kLongWord, "Stay"}},
        {"emoji only",
         {QString::fromUtf8("\U0001F355"), QString::fromUtf8("\U0001F363"),
          QString::fromUtf8("\U0001F32E"), QString::fromUtf8("\U0001F1EF\U0001F1F5"),
          QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467")}},
    };
    for (const int n : {2, 3, 5, 8, 12, 16, 24, 32})
        rows.push_back({"numbered", numbered(n, QStringLiteral("Option "))});
    for (const int n : {4, 9, 14, 20, 32})
        rows.push_back({"long options", numbered(n, QStringLiteral("Night market street food "))});
    // 32 options of 80 characters, the most a wheel takes: taller than the smallest window.
    rows.push_back({"longest options",
                    numbered(32, QStringLiteral("A long choice that goes on past the width of "
                                                "the smallest window, and more: ")
                                     .leftJustified(78, QLatin1Char('.')))});
    // Texts that end one word past a line: a list grown a word at a time, each length a row.
    QStringList grown;
    for (const char* word :
         {"Sushi", "Ramen", "Pho", "Tapas", "Dim sum", "Curry", "Falafel", "Paella", "Pierogi",
          "Bibimbap", "Tagine", "Ceviche", "Poutine", "Laksa", "Goulash", "Arepas"}) {
        grown << QString::fromUtf8(word);
        rows.push_back({"grown", grown});
    }
    return rows;
}

class DialogText : public ::testing::Test {
protected:
    DialogText() { setReducedMotionOverride(true); }
    ~DialogText() override {
        app.reset();
        QApplication::processEvents();
        setReducedMotionOverride(std::nullopt);
    }

    void start(QSize size) {
        app = std::make_unique<VayloApp>(fixture.cosmetics, fixture.app.scheduler, fixture.actions);
        app->resize(size);
        app->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get(), test::kHangMs));
    }

    bool waitForDepth(int depth) {
        return test::waitUntil([&] { return app->navigator()->depth() == depth; });
    }

    test::ToolServices fixture;
    std::unique_ptr<VayloApp> app;
};

// Each row is one entry of the history; tapped, its dialog shows every option.
TEST_F(DialogText, TheHistorysOptionsDialogShowsEveryOption) {
    const std::vector<OptionsRow> rows = optionsRows();
    // Newest first: the list shows the rows in reverse order of adding.
    for (const OptionsRow& row : rows)
        test::runTask(fixture.history.addEntry(QStringLiteral("wheel"), QString::fromUtf8(row.name),
                                               row.options));
    for (const QSize size : {kFirstWindow, runner::kMinimumWindowSize}) {
        start(size);
        (void)app->navigator()->push(fixture.actions.makeHistoryScreen());
        ASSERT_TRUE(waitForDepth(2));
        auto* screen = qobject_cast<HistoryScreen*>(app->navigator()->currentRoute());
        ASSERT_TRUE(screen);
        ASSERT_TRUE(test::waitUntil([&] { return screen->state() == HistoryScreen::State::list; }));
        ASSERT_TRUE(test::waitForLayout(*app));
        auto* list = screen->findChild<QScrollArea*>();
        ASSERT_TRUE(list);
        std::vector<QWidget*> cards;
        for (QWidget* w : list->widget()->findChildren<QWidget*>())
            if (w->property("vayloCard").toBool())
                cards.push_back(w);
        ASSERT_EQ(cards.size(), rows.size());
        std::sort(cards.begin(), cards.end(), [&](QWidget* a, QWidget* b) {
            return a->mapTo(list->widget(), QPoint()).y() > b->mapTo(list->widget(), QPoint()).y();
        });
        int scrolled = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const OptionsRow& row = rows[i];
            const std::string where = sizeText(size) + " " + row.name + " (" +
                                      std::to_string(row.options.size()) + " options)";
            list->ensureWidgetVisible(cards[i]);
            QApplication::processEvents();
            QTest::mouseClick(cards[i], Qt::LeftButton, {}, QPoint(30, 10));
            ASSERT_TRUE(waitForDepth(3)) << where;
            ASSERT_TRUE(test::waitForLayout(*app)) << where;
            auto* route = qobject_cast<ModalOverlay*>(app->navigator()->currentRoute());
            ASSERT_TRUE(route) << where;
            auto* body = route->findChild<ClampedText*>("dialogContent");
            ASSERT_TRUE(body) << where;
            EXPECT_EQ(body->text(), "Options: " + row.options.join(", ")) << where;
            auto* scroll = route->findChild<QScrollArea*>("dialogScroll");
            ASSERT_TRUE(scroll) << where;
            // The width the dialog's height was worked out at (its scrolling part's whole width
            // less the margins) and the width the text is laid out in.
            auto sizing = [&] {
                const int sizedAt = body->width() + scroll->width() - scroll->viewport()->width();
                return "; the dialog's height is for the text at " + std::to_string(sizedAt) +
                       " px, it wraps in " + std::to_string(body->width());
            };
            expectTextsWhole(route, app.get(), where, sizing());
            scrolled += scroll->verticalScrollBar()->isVisible() ? 1 : 0;
            // Opened at the smallest window, then made wide and small again: whole each time.
            if (size == runner::kMinimumWindowSize) {
                for (const QSize next : {kFirstWindow, runner::kMinimumWindowSize}) {
                    app->resize(next);
                    ASSERT_TRUE(test::waitForLayout(*app)) << where;
                    expectTextsWhole(route, app.get(), where + " resized to " + sizeText(next),
                                     sizing());
                }
            }
            QPushButton* ok = nullptr;
            for (QPushButton* b : route->findChildren<QPushButton*>())
                if (b->text() == "OK")
                    ok = b;
            ASSERT_TRUE(ok) << where;
            ok->click();
            ASSERT_TRUE(waitForDepth(2)) << where;
        }
        // The longest lists are taller than the smallest window: there they scroll.
        if (size == runner::kMinimumWindowSize) {
            EXPECT_GT(scrolled, 0);
        }
        app.reset();
        QApplication::processEvents();
    }
}

// A route that shows text, opened over the app; null when it did not open.
struct RouteRow {
    std::string name;
    std::function<QWidget*(test::ToolServices&, VayloApp&)> open;
};

// Runs `opening` and gives the route on top once there is one more.
QWidget* opened(VayloApp& app, const std::function<void()>& opening) {
    const int depth = app.navigator()->depth();
    opening();
    if (!test::waitUntil([&] { return app.navigator()->depth() == depth + 1; }))
        return nullptr;
    return app.navigator()->currentRoute();
}

template <typename Page>
Page* pushed(VayloApp& app, Page* page) {
    (void)app.navigator()->push(page);
    return page;
}

QWidget* accountDeletion(VayloApp& app, test::ToolServices& f, bool stored, bool live) {
    static const LiveAccountScreenController controller(NativeAppPlatformRuntime::instance(),
                                                        ChannelClient::instance());
    return opened(app, [&] {
        auto* sheet = new AccountDeletionSheet(
            controller, stored, live, NativeAppPlatformRuntime::instance(), f.services.cosmetics);
        BottomSheetOptions options;
        options.fullHeight = true;
        options.showDragHandle = true;
        fireAndForget(showModalBottomSheet(app.navigator()->currentRoute(), sheet, options),
                      "DialogTextTest");
    });
}

// The saved-data notice for a data file `depth` folders deep (a long path), damaged or with a
// folder in its place. The notice keeps only the texts: the file and its store go once it shows.
QWidget* savedDataNotice(VayloApp& app, int depth, bool damaged) {
    QTemporaryDir dir;
    QString folder = dir.path();
    for (int i = 0; i < depth; ++i)
        folder += QStringLiteral("/a folder with a rather long name %1").arg(i);
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/preferences.json");
    if (damaged) {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return nullptr;
        out.write("{\"history_entries\": \"[{\"");  // cut short by a crash
    } else {
        QDir().mkpath(file);  // a folder in the file's place
    }
    JsonFilePreferencesStore store(file);
    return opened(app, [&] { announceDamagedSavedData(app.home(), store); });
}

std::vector<RouteRow> routeRows() {
    std::vector<RouteRow> rows;
    for (int card = 0; card < 8; ++card)
        rows.push_back({"home card info " + std::to_string(card + 1),
                        [card](test::ToolServices&, VayloApp& app) {
                            return opened(app, [&] {
                                fireAndForget(app.home()->showCardInfo(card), "DialogTextTest");
                            });
                        }});
    rows.push_back({"about sheet", [](test::ToolServices& f, VayloApp& app) {
                        return opened(app, [&] { f.actions.showAbout(app.home()); });
                    }});
    rows.push_back(
        {"history clear dialog", [](test::ToolServices& f, VayloApp& app) -> QWidget* {
             auto* screen =
                 qobject_cast<HistoryScreen*>(pushed(app, f.actions.makeHistoryScreen()));
             if (!screen)
                 return nullptr;
             return opened(app, [&] { fireAndForget(screen->confirmClear(), "DialogTextTest"); });
         }});
    rows.push_back({"account page", [](test::ToolServices& f, VayloApp& app) {
                        return opened(app, [&] { pushed(app, f.actions.makeAccountScreen()); });
                    }});
    for (const auto& [stored, live] : {std::pair{false, false}, {true, true}, {true, false}})
        rows.push_back({std::string("account deletion sheet (") +
                            (stored ? "stored" : "no stored") + " account, " +
                            (live ? "live" : "offline") + ")",
                        [stored, live](test::ToolServices& f, VayloApp& app) {
                            return accountDeletion(app, f, stored, live);
                        }});
    for (const int depth : {0, 3, 12})
        for (const bool damaged : {true, false})
            rows.push_back({"saved data notice (" + std::to_string(depth) + " folders deep, " +
                                (damaged ? "damaged" : "a folder in its place") + ")",
                            [depth, damaged](test::ToolServices&, VayloApp& app) {
                                return savedDataNotice(app, depth, damaged);
                            }});
    rows.push_back({"dazod avuzod rules", [](test::ToolServices&, VayloApp& app) {
                        return opened(app, [&] {
                            fireAndForget(
                                showGameRulesSheet(app.home(), makeRaceRulesContent(Qt::cyan),
                                                   QColor(0xFF10131A)),
                                "DialogTextTest");
                        });
                    }});
    rows.push_back({"rozar izide rules", [](test::ToolServices& f, VayloApp& app) -> QWidget* {
                        auto* screen = pushed(app, new MatchCacheScreen(f.app));
                        if (!test::waitUntil([&] { return app.navigator()->isCurrent(screen); }))
                            return nullptr;
                        return opened(
                            app, [&] { fireAndForget(screen->showRules(), "DialogTextTest"); });
                    }});
    rows.push_back({"gridlet rules", [](test::ToolServices& f, VayloApp& app) -> QWidget* {
                        auto* screen = pushed(app, new GridletScreen(f.app));
                        if (!test::waitUntil([&] { return app.navigator()->isCurrent(screen); }))
                            return nullptr;
                        return opened(
                            app, [&] { fireAndForget(screen->showRules(), "DialogTextTest"); });
                    }});
    rows.push_back({"cee-lo rules", [](test::ToolServices&, VayloApp& app) {
                        return opened(app, [&] {
                            fireAndForget(showCeeLoRulesSheet(app.home(), QColor(0xFF1D1B20)),
                                          "DialogTextTest");
                        });
                    }});
    return rows;
}

// Every other dialog, sheet, notice and page of text, opened as the app opens it, at the first
// window size and at the smallest: each of its texts shows whole.
TEST_F(DialogText, EverySheetDialogAndNoticeShowsItsTextsWhole) {
    for (const QSize size : {kFirstWindow, runner::kMinimumWindowSize}) {
        for (const RouteRow& row : routeRows()) {
            const std::string where = sizeText(size) + " " + row.name;
            start(size);
            ASSERT_TRUE(test::waitForLayout(*app)) << where;
            QWidget* route = row.open(fixture, *app);
            ASSERT_TRUE(route) << where << ": not opened";
            ASSERT_TRUE(test::waitForLayout(*app)) << where;
            expectTextsWhole(route, app.get(), where);
            app.reset();
            QApplication::processEvents();
        }
    }
}

}  // namespace
}  // namespace vaylo
