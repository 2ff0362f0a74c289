// Every sheet and dialog a screen opens from one of its controls, at the smallest window, opened
// by a click and by the keyboard: Escape closes it wherever the focus is inside it and gives the
// focus back to the control that opened it; every one of its Tab stops can be brought into view
// inside the window, and the focus ring is drawn only where its control can be seen. Runs the
// real screens with their real 3D stages, so it needs a display (Xvfb).
#include "app/screens/adventure/adventure_screen.h"
#include "app/screens/dice/dice_roll_screen.h"
#include "app/screens/games/dazod_avuzod/lucky_ladder_race_screen.h"
#include "app/screens/games/gridlet/gridlet_screen.h"
#include "app/screens/games/rozar_izide/match_cache_screen.h"
#include "app/screens/snap/edit_items_view.h"
#include "app/services/history_service.h"
#include "app/vaylo_app.h"
#include "runner/linux/window_placement.h"
#include "tests/shell/screen_states.h"
#include "tests/shell/tool_services.h"
#include "tests/support/settle.h"
#include "tests/toolkit_base/coro_harness.h"
#include "toolkit/ui/focus_ring.h"
#include "toolkit/ui/modal_overlay.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

namespace vaylo {
namespace {

using Services = test::ToolServices;

struct SheetRow {
    const char* screen;
    const char* sheet;
    // Null: the home hub itself.
    std::function<QWidget*(Services&)> make;
    // What opens the sheet: the control of the page whose accessible name, tool tip, object
    // name or text this is.
    const char* opener;
    // Brings the page to where the opener works (null: nothing to do).
    std::function<bool(QWidget* page)> prepare = nullptr;
    // The opener takes no keyboard focus: it is clicked only.
    bool clickOnly = false;
};

enum class Opening { click, keyboard };
using SheetCase = std::tuple<SheetRow, Opening>;

void PrintTo(const SheetCase& c, std::ostream* os) {
    *os << std::get<0>(c).screen << " (" << std::get<0>(c).sheet << ", "
        << (std::get<1>(c) == Opening::click ? "click" : "keyboard") << ")";
}

QWidget* findOpener(QWidget* page, const QString& name) {
    for (QWidget* w : page->findChildren<QWidget*>()) {
        const auto* button = qobject_cast<QAbstractButton*>(w);
        if (w->isVisible() && (w->accessibleName() == name || w->toolTip() == name ||
                               w->objectName() == name || (button && button->text() == name)))
            return w;
    }
    return nullptr;
}

std::string describe(const QWidget* w) {
    return (QString::fromLatin1(w->metaObject()->className()) + " '" +
            (w->accessibleName().isEmpty() ? w->objectName() : w->accessibleName()) + "'")
        .toStdString();
}

// The part of `w` that its parents leave visible, in `window`'s coordinates.
QRect visiblePart(const QWidget* w, const QWidget* window) {
    QRect visible(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        visible &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
        if (p == window)
            break;
    }
    return visible;
}

bool addHistory(Services& f) {
    for (const char* result : {"Heads", "Tacos"})
        test::runTask(
            f.history.addEntry(QStringLiteral("wheel"), QString::fromUtf8(result),
                               QStringList{QStringLiteral("Tacos"), QString::fromUtf8(result)}));
    return test::runTask(f.history.getEntries()).size() == 2;
}

QWidget* tool(Services& f, HomeTool t) {
    return f.actions.makeToolScreen(t);
}

const std::vector<SheetRow>& sheetRows() {
    static const std::vector<SheetRow> rows = {
        {"home", "themes", nullptr, "Themes"},
        {"home", "card info", nullptr, "Coin Flip info"},
        {"history", "clear",
         [](Services& f) {
             addHistory(f);
             return f.actions.makeHistoryScreen();
         },
         "Clear All"},
        {"history", "options",
         [](Services& f) {
             addHistory(f);
             return f.actions.makeHistoryScreen();
         },
         "Heads", nullptr, /*clickOnly=*/true},
        {"wheel", "option workshop", [](Services& f) { return tool(f, HomeTool::wheel); },
         "Add Option"},
        {"snap", "edit item", [](Services& f) { return tool(f, HomeTool::snapDecide); },
         "Edit Tacos",
         [](QWidget* page) {
             auto* view = page->findChild<EditItemsView*>();
             if (!view)
                 return false;
             for (const char* item : {"Tacos", "Sushi"}) {
                 view->field()->setText(QString::fromUtf8(item));
                 view->addItem();
             }
             return view->items().size() == 2;
         }},
        {"adventure", "saved places", [](Services& f) { return tool(f, HomeTool::adventure); },
         "Saved adventures"},
        {"adventure", "guestbook", [](Services& f) { return tool(f, HomeTool::adventure); },
         "Open guestbook",
         [](QWidget* page) {
             auto* screen = qobject_cast<AdventureScreen*>(page);
             if (!screen)
                 return false;
             screen->destinationField()->setText(QStringLiteral("Lisbon"));
             return true;
         }},
        {"dice roll", "rooms", [](Services& f) { return test::ceeLoRoller(f.app); },
         "dice_rooms_button"},
        {"dice roll", "themes", [](Services& f) { return test::ceeLoRoller(f.app); },
         "dice_themes_button"},
        {"dice roll", "cee-lo rules", [](Services& f) { return test::ceeLoRoller(f.app); },
         "dice_rules"},
        {"gridlet", "rules", [](Services& f) -> QWidget* { return new GridletScreen(f.app); },
         "How to play"},
        {"dazod avuzod", "rules",
         [](Services& f) -> QWidget* { return new LuckyLadderRaceScreen(f.app); }, "How to play"},
        {"rozar izide", "rules",
         [](Services& f) -> QWidget* { return new MatchCacheScreen(f.app); }, "How to play"},
    };
    return rows;
}

class EverySheet : public ::testing::TestWithParam<SheetCase> {
protected:
    EverySheet() { setReducedMotionOverride(true); }
    ~EverySheet() override {
        app.reset();
        QApplication::processEvents();
        setReducedMotionOverride(std::nullopt);
    }

    bool waitForDepth(int depth) {
        return test::waitUntil([&] { return app->navigator()->depth() == depth; });
    }

    Services fixture;
    std::unique_ptr<VayloApp> app;
};

// Tab from stop to stop through the open sheet: each stop is brought wholly into the window,
// and the ring around it is drawn only around the part of it that can be seen.
void expectEveryStopInView(VayloApp& app, QWidget* sheet, const std::string& where) {
    Navigator* nav = app.navigator();
    FocusRing* ring = nav->focusRing();
    QWidget* first = nullptr;
    for (int stop = 0; stop < 60; ++stop) {
        QWidget* before = QApplication::focusWidget();
        QTest::keyClick(before ? before : &app, Qt::Key_Tab);
        QApplication::processEvents();
        QWidget* now = QApplication::focusWidget();
        // Tab stays inside the sheet, even when it has no stop at all.
        EXPECT_TRUE(!now || now == sheet || sheet->isAncestorOf(now))
            << where << ": Tab leaves the sheet for " << describe(now);
        if (!now || now == before || now == first || !sheet->isAncestorOf(now))
            break;
        if (!first)
            first = now;
        const QRect rect(now->mapTo(&app, QPoint(0, 0)), now->size());
        const QRect visible = visiblePart(now, &app);
        // A scrolling page that has the focus shows what it can; its own bar stands for it.
        if (!qobject_cast<QAbstractScrollArea*>(now)) {
            EXPECT_EQ(visible, rect)
                << where << ": " << describe(now) << " at " << rect.y() << ".." << rect.bottom()
                << " shows only " << visible.y() << ".." << visible.bottom();
        }
        if (!ring->target())
            continue;
        QRegion drawn(ring->geometry());
        if (!ring->mask().isEmpty())
            drawn &= ring->mask().translated(ring->pos());
        drawn = drawn.translated(nav->mapTo(&app, QPoint(0, 0)));
        constexpr int kOutset = 6;  // the ring's gap and stroke
        const QRegion outside =
            drawn - QRegion(visible.adjusted(-kOutset, -kOutset, kOutset, kOutset));
        EXPECT_TRUE(outside.isEmpty())
            << where << ": the ring around " << describe(now) << " is drawn outside it, over "
            << outside.boundingRect().y() << ".." << outside.boundingRect().bottom();
    }
}

TEST_P(EverySheet, ClosesOnEscapeGivesTheFocusBackAndFitsTheSmallestWindow) {
    const auto& [row, opening] = GetParam();
    const std::string where = std::string(row.screen) + " (" + row.sheet + ")";
    app = std::make_unique<VayloApp>(fixture.cosmetics, fixture.app.scheduler, fixture.actions);
    app->resize(runner::kMinimumWindowSize);
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get(), test::kHangMs));
    app->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.get(), test::kHangMs));
    if (row.make) {
        QWidget* page = row.make(fixture);
        ASSERT_NE(page, nullptr);
        (void)app->navigator()->push(page);
        ASSERT_TRUE(waitForDepth(2));
    }
    const int depth = app->navigator()->depth();
    ASSERT_TRUE(test::waitForLayout(*app));
    QWidget* page = app->navigator()->currentRoute();
    if (row.prepare) {
        ASSERT_TRUE(row.prepare(page)) << where;
        QApplication::processEvents();
    }
    QWidget* opener = findOpener(page, QString::fromUtf8(row.opener));
    ASSERT_NE(opener, nullptr) << where << ": no '" << row.opener << "'";
    QWidget* before = QApplication::focusWidget();

    if (opening == Opening::click) {
        QTest::mouseClick(opener, Qt::LeftButton);
    } else {
        opener->setFocus(Qt::TabFocusReason);
        QTest::keyClick(opener, Qt::Key_Return);
    }
    ASSERT_TRUE(waitForDepth(depth + 1)) << where << " did not open";
    auto* sheet = qobject_cast<ModalOverlay*>(app->navigator()->currentRoute());
    ASSERT_NE(sheet, nullptr) << where << " is no sheet or dialog";
    ASSERT_TRUE(test::waitForLayout(*app));
    EXPECT_TRUE(QRect(QPoint(0, 0), app->navigator()->size()).contains(sheet->panel()->geometry()))
        << where << ": the panel at " << sheet->panel()->y() << ".."
        << sheet->panel()->geometry().bottom() << " runs past the window's "
        << app->navigator()->height();

    if (opening == Opening::keyboard)
        expectEveryStopInView(*app, sheet, where);

    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : app.get(), Qt::Key_Escape);
    EXPECT_TRUE(waitForDepth(depth)) << where << " stays open on Escape";
    QApplication::processEvents();
    QWidget* back = QApplication::focusWidget();
    // An opener that takes no focus gives it to the list it lies in, or leaves it where it was.
    const bool comesBack =
        row.clickOnly ? back && (back == before || back->isAncestorOf(opener)) : back == opener;
    EXPECT_TRUE(comesBack) << where << ": the focus is on "
                           << (back ? describe(back) : std::string("nothing"));
}

std::vector<SheetCase> sheetCases() {
    std::vector<SheetCase> cases;
    for (const SheetRow& row : sheetRows()) {
        cases.emplace_back(row, Opening::click);
        if (!row.clickOnly)
            cases.emplace_back(row, Opening::keyboard);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllSheets, EverySheet, ::testing::ValuesIn(sheetCases()),
                         [](const ::testing::TestParamInfo<SheetCase>& info) {
                             const SheetRow& row = std::get<0>(info.param);
                             return test::testName(std::string(row.screen) + "_" + row.sheet + "_" +
                                                   (std::get<1>(info.param) == Opening::click
                                                        ? "click"
                                                        : "keyboard"));
                         });

}  // namespace
}  // namespace vaylo
