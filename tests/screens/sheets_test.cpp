// Every sheet and dialog a screen opens from one of its controls, at the smallest window, opened
// by a click and by the keyboard: Escape closes it wherever the focus is inside it, after what the
// user did in it too (a save), and gives the focus back to the control that opened it; every label
// in it shows its whole text; every one of its Tab stops is a control that can be brought into
// view inside the window, with its focus ring drawn around it and only where it can be seen. Runs
// the real screens with their real 3D stages, so it needs a display (Xvfb).
#include "app/screens/adventure/adventure_guestbook_sheet.h"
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
#include "tests/support/sheet_checks.h"
#include "tests/toolkit_base/coro_harness.h"
#include "toolkit/base/preferences_store.h"
#include "toolkit/ui/modal_overlay.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

namespace vaylo {
namespace {

using Services = test::ToolServices;

enum class Opening { click, keyboard };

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
    // What the user does in the open sheet before leaving it, by mouse or by keyboard as the
    // sheet was opened (null: nothing).
    std::function<bool(QWidget* sheet, Opening how)> inSheet = nullptr;
    // The opener pops up a menu: the entry with this text opens the sheet (null: no menu).
    const char* menuEntry = nullptr;
};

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

// The memory cards the guestbook shows now.
std::vector<QPointer<QWidget>> memoryCards(AdventureGuestbookSheet* guestbook) {
    std::vector<QPointer<QWidget>> cards;
    for (QWidget* w : guestbook->findChildren<QWidget*>(QStringLiteral("memoryCard")))
        cards.emplace_back(w);
    return cards;
}

// Waits until `action` has rebuilt the guestbook's list as a running app does: its old cards
// deleted (with the control in them that the focus may have moved to), the new ones shown.
// Then the focus is still inside the sheet, where Escape and Tab find it.
bool rebuildsKeepingTheFocus(AdventureGuestbookSheet* guestbook, QWidget* sheet,
                             std::size_t entries, Opening how,
                             const std::function<void()>& action) {
    const std::vector<QPointer<QWidget>> old = memoryCards(guestbook);
    action();
    if (!test::waitUntil([&] {
            return guestbook->entries().size() == entries && guestbook->saveButton()->isEnabled() &&
                   std::all_of(old.begin(), old.end(), [](const auto& card) { return !card; });
        }))
        return false;
    QApplication::processEvents();
    QWidget* now = QApplication::focusWidget();
    EXPECT_TRUE(now && sheet->isAncestorOf(now))
        << "the guestbook's rebuilt list left the focus on " << test::describeWidget(now);
    // From the keyboard, the user sees where the focus is: a control that draws its ring inside
    // the sheet.
    if (how == Opening::keyboard) {
        Navigator* nav = Navigator::of(sheet);
        const QWidget* panel = qobject_cast<ModalOverlay*>(sheet)->panel();
        EXPECT_EQ(test::ringInsideTrouble(*nav, now, panel), "")
            << "after the guestbook's list was rebuilt";
    }
    return true;
}

// The scout's page with Lisbon typed as the destination, so its guestbook opens.
bool lisbonAsDestination(QWidget* page) {
    auto* screen = qobject_cast<AdventureScreen*>(page);
    if (!screen)
        return false;
    screen->destinationField()->setText(QStringLiteral("Lisbon"));
    return true;
}

// Saves two memories in the open guestbook the way it was opened. By mouse: SAVE clicked. By
// keyboard: the first reached with Tab from the note field and pressed with Enter; the second
// pressed with Enter where the first save left the focus, which is SAVE again, with its ring. The
// save button, busy while saving, hands the focus on (to the list's first card, which the rebuilt
// list deletes, or to the list itself when it scrolls); the second save rebuilds a list that
// already shows a card.
bool saveTwoMemories(QWidget* sheet, Opening how) {
    auto* guestbook = sheet->findChild<AdventureGuestbookSheet*>();
    if (!guestbook || !test::waitUntil([&] { return !guestbook->isLoading(); }))
        return false;
    bool first = true;
    for (const char* memory : {"Custard tarts at dawn", "Tram 28 up the hill"}) {
        const QString text = QString::fromUtf8(memory);
        const bool fromSave = how == Opening::keyboard && !first;
        first = false;
        if (fromSave) {
            // Written while the focus stays on SAVE: Enter there saves it.
            guestbook->noteField()->setPlainText(text);
        } else {
            guestbook->noteField()->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(guestbook->noteField(), text);
        }
        const bool saved =
            rebuildsKeepingTheFocus(guestbook, sheet, guestbook->entries().size() + 1, how, [&] {
                if (how == Opening::click) {
                    QTest::mouseClick(guestbook->saveButton(), Qt::LeftButton);
                } else if (fromSave) {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                } else {
                    for (int stop = 0; stop < 20 && QApplication::focusWidget() &&
                                       QApplication::focusWidget() != guestbook->saveButton();
                         ++stop)
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                    QTest::keyClick(guestbook->saveButton(), Qt::Key_Return);
                }
            });
        if (!saved)
            return false;
        // SAVE, pressed from the keyboard, has the focus again once the save is over, and shows it.
        if (how == Opening::keyboard) {
            EXPECT_EQ(QApplication::focusWidget(), guestbook->saveButton())
                << "after the save the focus is on "
                << test::describeWidget(QApplication::focusWidget());
            EXPECT_EQ(test::ringTrouble(*Navigator::of(sheet), guestbook->saveButton()), "")
                << "after the save";
            if (QApplication::focusWidget() != guestbook->saveButton())
                return false;  // Enter would not reach SAVE
        }
    }
    if (how == Opening::click)
        return true;
    // From the keyboard the newest memory goes again: its Delete button, which has the focus, goes
    // with the list that the delete rebuilds.
    QToolButton* remove = nullptr;
    for (QToolButton* b : guestbook->findChildren<QToolButton*>()) {
        if (b->accessibleName() == QStringLiteral("Delete memory") && b->isVisible() &&
            (!remove || b->mapTo(sheet, QPoint()).y() < remove->mapTo(sheet, QPoint()).y()))
            remove = b;
    }
    if (!remove)
        return false;
    remove->setFocus(Qt::TabFocusReason);
    return rebuildsKeepingTheFocus(guestbook, sheet, guestbook->entries().size() - 1, how,
                                   [&] { QTest::keyClick(remove, Qt::Key_Space); });
}

// Picks `entry` in the menu that `opener` popped up: clicked, or reached with the arrow keys and
// pressed with Enter.
bool chooseFromMenu(QWidget* opener, const QString& entry, Opening how) {
    QMenu* menu = nullptr;
    if (!test::waitUntil([&] {
            for (QMenu* m : opener->findChildren<QMenu*>())
                if (m->isVisible())
                    menu = m;
            return menu != nullptr;
        }))
        return false;
    QAction* wanted = nullptr;
    for (QAction* action : menu->actions())
        if (action->text().remove(QLatin1Char('&')) == QString(entry).remove(QLatin1Char('&')))
            wanted = action;
    if (!wanted)
        return false;
    if (how == Opening::click) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(wanted).center());
        return true;
    }
    for (int i = 0; i < menu->actions().size() && menu->activeAction() != wanted; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    if (menu->activeAction() != wanted)
        return false;
    QTest::keyClick(menu, Qt::Key_Return);
    return true;
}

const std::vector<SheetRow>& sheetRows() {
    static const std::vector<SheetRow> rows = {
        {"home", "themes", nullptr, "Themes"},
        {"home", "card info", nullptr, "Coin Flip info"},
        {"home", "about from the menu", nullptr, "More", nullptr, false, nullptr, "About & Legal"},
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
         "Open guestbook", lisbonAsDestination},
        {"adventure", "guestbook first memories",
         [](Services& f) { return tool(f, HomeTool::adventure); }, "Open guestbook",
         lisbonAsDestination, false, saveTwoMemories},
        {"adventure", "guestbook after a save",
         [](Services& f) { return tool(f, HomeTool::adventure); }, "Open guestbook",
         [](QWidget* page) {
             if (!lisbonAsDestination(page))
                 return false;
             // A memory left on an earlier visit: the sheet opens with its card.
             AdventureGuestbookService earlier;
             test::runTask(earlier.add({}, QStringLiteral("Lisbon"),
                                       QStringLiteral("Pastel de nata, still warm")));
             return true;
         },
         false, saveTwoMemories},
        {"adventure", "guestbook of twelve memories",
         [](Services& f) { return tool(f, HomeTool::adventure); }, "Open guestbook",
         [](QWidget* page) {
             if (!lisbonAsDestination(page))
                 return false;
             // Memories of earlier visits: the sheet opens with a list that scrolls, a Tab stop.
             AdventureGuestbookService earlier;
             for (int i = 1; i <= 12; ++i)
                 test::runTask(earlier.add({}, QStringLiteral("Lisbon"),
                                           QStringLiteral("Tram ride number %1").arg(i)));
             return true;
         },
         false,
         [](QWidget* sheet, Opening how) {
             auto* guestbook = sheet->findChild<AdventureGuestbookSheet*>();
             auto* list = guestbook ? guestbook->findChild<QScrollArea*>() : nullptr;
             if (!list)
                 return false;
             EXPECT_TRUE(test::waitUntil([&] {
                 return guestbook->entries().size() == 12 &&
                        list->verticalScrollBar()->maximum() > 0;
             })) << "the guestbook's list of twelve memories does not scroll";
             return saveTwoMemories(sheet, how);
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
    EverySheet() {
        setReducedMotionOverride(true);
        // The scout's own stores (its guestbook) keep to the test's memory.
        PreferencesStore::setInstance(&fixture.store);
    }
    ~EverySheet() override {
        app.reset();
        QApplication::processEvents();
        PreferencesStore::setInstance(nullptr);
        setReducedMotionOverride(std::nullopt);
    }

    bool waitForDepth(int depth) {
        return test::waitUntil([&] { return app->navigator()->depth() == depth; });
    }

    Services fixture;
    std::unique_ptr<VayloApp> app;
};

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
    if (row.menuEntry) {
        ASSERT_TRUE(chooseFromMenu(opener, QString::fromUtf8(row.menuEntry), opening)) << where;
    }
    ASSERT_TRUE(waitForDepth(depth + 1)) << where << " did not open";
    auto* sheet = qobject_cast<ModalOverlay*>(app->navigator()->currentRoute());
    ASSERT_NE(sheet, nullptr) << where << " is no sheet or dialog";
    ASSERT_TRUE(test::waitForLayout(*app));
    EXPECT_TRUE(QRect(QPoint(0, 0), app->navigator()->size()).contains(sheet->panel()->geometry()))
        << where << ": the panel at " << sheet->panel()->y() << ".."
        << sheet->panel()->geometry().bottom() << " runs past the window's "
        << app->navigator()->height();

    test::expectLabelsWhole(sheet, app.get(), where);
    if (row.inSheet) {
        ASSERT_TRUE(row.inSheet(sheet, opening)) << where;
        QApplication::processEvents();
        // Keys go where the focus is: outside the sheet, Escape and Tab would miss it.
        QWidget* now = QApplication::focusWidget();
        EXPECT_TRUE(now && sheet->isAncestorOf(now))
            << where << ": the focus left the sheet for " << test::describeWidget(now);
    }
    if (opening == Opening::keyboard)
        test::expectEveryStopInView(*app->navigator(), app.get(), sheet, where);

    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : app.get(), Qt::Key_Escape);
    EXPECT_TRUE(waitForDepth(depth)) << where << " stays open on Escape";
    QApplication::processEvents();
    QWidget* back = QApplication::focusWidget();
    // An opener that takes no focus gives it to the list it lies in, or leaves it where it was.
    const bool comesBack =
        row.clickOnly ? back && (back == before || back->isAncestorOf(opener)) : back == opener;
    EXPECT_TRUE(comesBack) << where << ": the focus is on " << test::describeWidget(back);
    // The keyboard's user sees where it came back to.
    if (opening == Opening::keyboard && back) {
        EXPECT_EQ(test::ringTrouble(*app->navigator(), back), "") << where << " closed";
    }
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
