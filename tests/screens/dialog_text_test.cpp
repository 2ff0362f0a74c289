// Texts in boxes sized from them: a dialog, sheet or notice shows each of its texts whole in the
// part of it that can be seen, whenever the window has room for it. Where a text is longer than
// the window allows, its box is as tall as the window lets it be and scrolls, with its scroll bar
// there from the start; a scroll bar never stands beside a text that has room.
//
// The history's options dialog is the table's first part: the real page in the real app window
// (its style, its scroll bars), an entry tapped as the user taps it, at the first window size and
// at the smallest.
#include "app/screens/history/history_screen.h"
#include "app/vaylo_app.h"
#include "app/widgets/clamped_text.h"
#include "runner/linux/window_placement.h"
#include "tests/shell/tool_services.h"
#include "tests/support/settle.h"
#include "tests/support/sheet_checks.h"
#include "tests/toolkit_base/coro_harness.h"
#include "toolkit/base/user_characters.h"
#include "toolkit/ui/modal_overlay.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Whether the panel of the open route is as tall as the route lets it be: it wanted more height
// than it has.
bool atWindowLimit(const ModalOverlay* route) {
    const QWidget* panel = route->panel();
    const int wanted = panel->hasHeightForWidth() ? panel->heightForWidth(panel->width())
                                                  : panel->sizeHint().height();
    return wanted > panel->height();
}

// The lines a text box draws at its width, and the height they take.
struct LaidOut {
    QString text;
    qsizetype lines = 0;
    int height = 0;
};

LaidOut laidOut(const QWidget* w) {
    if (auto* clamped = qobject_cast<const ClampedText*>(w)) {
        const qsizetype lines = std::max<qsizetype>(1, clamped->linesFor(clamped->width()).size());
        return {clamped->text(), lines,
                int(std::ceil(lines * QFontMetricsF(clamped->font()).lineSpacing()))};
    }
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        const QRect box = label->contentsRect();
        const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
        const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, box.width(), 100000),
                                                               flags, label->text());
        const int lines = std::max(
            1, int(std::lround(double(needed.height()) / label->fontMetrics().lineSpacing())));
        return {label->text(), lines, needed.height() + (label->height() - box.height())};
    }
    return {};
}

// Every text of the open `route` is whole where it can be seen; where one is not, the route's
// panel is at the window's limit and the scroll bar that brings the rest is shown. A scroll bar
// shows only where the panel is at that limit. `sizing` tells how the panel was sized, for the
// failure message.
void expectTextsWhole(ModalOverlay* route, const QWidget* window, const std::string& where,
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
        EXPECT_GE(w->height() + 2, text.height)
            << where << ": " << quoted << " takes " << text.lines << " lines (" << text.height
            << " px) at " << w->width() << " and has " << w->height() << sizing;
        // And they show where the text is seen.
        const QRect rect(w->mapTo(window, QPoint(0, 0)), QSize(w->width(), text.height));
        const QRect seen = test::visiblePart(w, window) & rect;
        if (seen == rect)
            continue;
        const QAbstractScrollArea* area = scrollAround(w);
        EXPECT_TRUE(limit && area && area->verticalScrollBar()->isVisible())
            << where << ": " << quoted << " shows " << seen.height() << " of its " << text.height
            << " px (" << text.lines << " lines at " << w->width() << ")"
            << (limit ? "" : " while the window has room") << sizing;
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
            // The width the dialog's height was worked out at (its scrolling part's whole width
            // less the margins) and the width the text is laid out in.
            auto* scroll = route->findChild<QScrollArea*>("dialogScroll");
            ASSERT_TRUE(scroll) << where;
            const int sizedAt = body->width() + scroll->width() - scroll->viewport()->width();
            const std::string sizing = "; the dialog's height is for the text at " +
                                       std::to_string(sizedAt) + " px, it wraps in " +
                                       std::to_string(body->width());
            expectTextsWhole(route, app.get(), where, sizing);
            scrolled += scroll->verticalScrollBar()->isVisible() ? 1 : 0;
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

}  // namespace
}  // namespace vaylo
