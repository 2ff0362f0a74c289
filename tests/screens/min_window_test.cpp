// Every screen in the states a user reaches (sheets, menus, games mid-play), opened at the
// smallest window the runner allows or opened at 1280x720 and then shrunk to it: no visible
// control is cut off by the window (or by a parent that is not a scroll area), nothing the page
// shows but a decorative layer runs past the window's sides or beside its scrolling viewport, no
// two controls lie over each other, no label (the snack bar's too) cuts its text, no word of a
// wrapped text is broken unless it alone is wider than its line, and a menu lies inside the
// window. A screen's title line shows whole. Tab through every
// stop shows the focus ring around the control that has the focus and never across another one.
// A control with the keyboard focus keeps it through a resize between the smallest window and a
// wide one, both ways (one that the narrow layout folds into a menu hands it to the menu's button
// and gets it back), and lies in view after each resize and when its sheet or dialog opens.
// Runs the real screens with their real 3D stages, so it needs a display (Xvfb).
#include "app/game/dice_environment.h"
#include "app/live_home_actions.h"
#include "app/screens/account/account_deletion_sheet.h"
#include "app/screens/account/account_screen_controller.h"
#include "app/screens/adventure/adventure_guestbook_service.h"
#include "app/screens/adventure/adventure_guestbook_sheet.h"
#include "app/screens/adventure/adventure_library_service.h"
#include "app/screens/adventure/adventure_screen.h"
#include "app/screens/adventure/adventure_search_notice.h"
#include "app/screens/bracket/bracket_screen.h"
#include "app/screens/coin/coin_flip_screen.h"
#include "app/screens/dice/dice_roll_screen.h"
#include "app/screens/dice/dice_setup_screen.h"
#include "app/screens/duel/duel_screen.h"
#include "app/screens/games/dazod_avuzod/lucky_ladder_race_screen.h"
#include "app/screens/games/gridlet/gridlet_screen.h"
#include "app/screens/games/rizoz_azaz/quest_roll_screen.h"
#include "app/screens/games/rozar_izide/match_cache_screen.h"
#include "app/screens/history/history_screen.h"
#include "app/screens/home/home_card.h"
#include "app/screens/home/home_screen.h"
#include "app/screens/snap/edit_items_view.h"
#include "app/screens/wheel/wheel_screen.h"
#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/services/share_card_service.h"
#include "app/vaylo_app.h"
#include "app/widgets/clamped_text.h"
#include "app/widgets/decorative_overlay.h"
#include "app/widgets/juicy_result_text.h"
#include "app/widgets/swap_transition.h"
#include "runner/linux/window_placement.h"
#include "tests/shell/screen_states.h"
#include "tests/shell/tool_services.h"
#include "tests/support/settle.h"
#include "tests/support/sheet_checks.h"
#include "tests/toolkit_base/coro_harness.h"
#include "toolkit/base/channel_client.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/base/scheduler.h"
#include "toolkit/base/virtual_clock.h"
#include "toolkit/ui/bottom_sheet.h"
#include "toolkit/ui/focus_ring.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace vaylo {
namespace {

// The scroll area whose viewport holds `w` (content that may scroll into view), or null.
const QWidget* scrollViewportOf(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
            area && area->viewport() == p)
            return p;
    }
    return nullptr;
}

// The shared services' doubles on the system clock, the hub's actions over them, and a guestbook.
struct ScreenFixture : test::ToolServices {
    AdventureGuestbookService guestbook{&store};
    AdventureLibraryService library{&store};

    // Games played to their end at once: on the virtual clock, moved on by the state's set-up.
    test::PassTime virtualTime() {
        return [this](qint64 ms) {
            clock.advance(ms);
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
        };
    }
};

// The page of type T that the current route is or holds.
template <typename T>
T* shown(VayloApp& app) {
    QWidget* route = app.navigator()->currentRoute();
    if (auto* page = qobject_cast<T*>(route))
        return page;
    return route ? route->findChild<T*>() : nullptr;
}

// What a state's set-up drives: the app at its current size, with the row's page on top.
struct Reach {
    ScreenFixture& fixture;
    VayloApp& app;
};

struct ScreenRow {
    const char* name;
    const char* state;
    // Null: the home hub itself.
    std::function<QWidget*(ScreenFixture&)> make = nullptr;
    // Drives the opened page into the row's state (null: the state it opens in). Returns false
    // when the state could not be reached.
    std::function<bool(Reach&)> reach = nullptr;
    // The state only lives at the window's current size (an open menu closes when the window
    // changes size): it is reached after the resize.
    bool reachAfterResize = false;
    // False for a state that shows text only (a rules sheet, a game in play driven by taps).
    bool showsControls = true;
    // The screen's title line, which shows its whole text (its accessible name); null: none.
    std::function<QLabel*(Reach&)> titleLine = nullptr;
};

enum class Arrival {
    opened,   // the window is at the smallest size from the start
    resized,  // opened (and the state reached) at 1280x720, then shrunk to the smallest size
};

using ScreenCase = std::tuple<ScreenRow, Arrival>;

void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << std::get<0>(c).name << " (" << std::get<0>(c).state << ", "
        << (std::get<1>(c) == Arrival::opened ? "opened" : "resized") << ")";
}

QWidget* tool(ScreenFixture& f, HomeTool t) {
    return f.actions.makeToolScreen(t);
}

bool waitForDepth(VayloApp& app, int depth) {
    return test::waitUntil([&] { return app.navigator()->depth() == depth; });
}

// Names whose words the bracket's cards once broke in the middle.
const QStringList kBracketNames = {QStringLiteral("Lucky seat"), QStringLiteral("Heads up"),
                                   QStringLiteral("Seafood"), QStringLiteral("Royal Velvet")};

const QString kLongChoice = QStringLiteral(
    "A long choice that goes on well past the width of the smallest window, and then some more");

// One word of 80 letters, the most a field takes, as a pasted link or a long place name comes:
// no blank where a line could break.
const QString kLongWord =
    QStringLiteral(
        "Taumatawhakatangihangakoauauotamateaturipukakapikimaungahoronukupokaiwhenuakitanatahu")
        .left(80);

// The long word, told apart by its last letter.
QString longWord(char last) {
    return kLongWord.left(79) + QLatin1Char(last);
}

// Types `text` into `field` key by key, as the user does (each key an edit).
bool typeInto(QWidget* field, const QString& text) {
    if (!field)
        return false;
    field->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(field, text);
    return true;
}

// The scout remembering four destinations of one long word each.
QWidget* scoutWithLongRecents(ScreenFixture& f) {
    for (const char last : {'a', 'b', 'c', 'd'})
        test::runTask(f.library.rememberDestination(longWord(last), {}));
    AdventureScreenSettings settings;
    settings.library = &f.library;
    return new AdventureScreen(f.app, settings);
}

// The long word typed as the destination: the search notice that quotes it has come.
bool scoutLongWordTyped(Reach& r) {
    auto* screen = shown<AdventureScreen>(r.app);
    if (!screen ||
        !test::waitUntil([&] { return screen->controller().recentDestinations().size() == 4; }))
        return false;
    typeInto(screen->destinationField(), kLongWord);
    return test::waitUntil([&] {
        // The notice has no meta-object of its own: findChild would take any widget for it.
        const QList<QWidget*> children = screen->findChildren<QWidget*>();
        const bool noticeShown = std::any_of(children.begin(), children.end(), [](QWidget* w) {
            return dynamic_cast<LocationSearchNotice*>(w) && w->isVisible();
        });
        return noticeShown && !screen->controller().loadingSuggestions();
    });
}

bool startBracket(Reach& r) {
    auto* screen = shown<BracketScreen>(r.app);
    if (!screen)
        return false;
    screen->choicesField()->setPlainText(kBracketNames.join(QLatin1Char('\n')));
    screen->setTargetSize(4);
    screen->startBracket();
    return screen->model().phase() == BracketPhase::battle;
}

bool openThemes(Reach& r) {
    fireAndForget(r.app.home()->showCosmetics(), "MinWindowTest");
    return waitForDepth(r.app, 2);
}

bool openHomeMenu(Reach& r) {
    for (QToolButton* b : r.app.home()->findChildren<QToolButton*>()) {
        if (b->accessibleName() == QStringLiteral("More") && b->isVisible()) {
            b->click();
            return test::waitUntil(
                [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); });
        }
    }
    return false;
}

bool openGuestbook(Reach& r) {
    AdventureGuestbookService& service = r.fixture.guestbook;
    test::runTask(service.add({}, QStringLiteral("Lisbon"),
                              QStringLiteral("Pastel de nata at the corner bakery, still warm"),
                              QStringLiteral("A traveller with a rather long nickname"), 4));
    test::runTask(service.add({}, QStringLiteral("Lisbon"), QString(120, QLatin1Char('w')),
                              QStringLiteral("Ana"), 5));
    BottomSheetOptions options;
    options.fullHeight = true;
    auto* sheet = new AdventureGuestbookSheet(service, {}, QStringLiteral("Lisbon"),
                                              r.fixture.cosmetics.activeTheme(), r.fixture.shares);
    fireAndForget(showModalBottomSheet(r.app.navigator()->currentRoute(), sheet, options),
                  "MinWindowTest");
    return waitForDepth(r.app, 3) && test::waitUntil([&] { return sheet->entries().size() == 2; });
}

bool fillSnapListWithLongWords(Reach& r) {
    auto* view = shown<EditItemsView>(r.app);
    if (!view)
        return false;
    for (const char last : {'a', 'b', 'c'}) {
        typeInto(view->field(), longWord(last));
        view->addItem();
    }
    return view->items().size() == 3;
}

bool fillSnapList(Reach& r) {
    auto* view = shown<EditItemsView>(r.app);
    if (!view)
        return false;
    for (const QString& item : {kLongChoice, QStringLiteral("Short"), kLongChoice.toUpper()}) {
        view->field()->setText(item);
        view->addItem();
    }
    return view->items().size() >= 3;
}

bool openAccountDeletion(Reach& r) {
    // The sheet's first step, as the account screen opens it for a Brindle account.
    static const LiveAccountScreenController controller(NativeAppPlatformRuntime::instance(),
                                                        ChannelClient::instance());
    auto* sheet = new AccountDeletionSheet(
        controller, /*storedAccount=*/false,
        /*liveAccount=*/false, NativeAppPlatformRuntime::instance(), r.fixture.services.cosmetics);
    BottomSheetOptions options;
    options.fullHeight = true;
    options.showDragHandle = true;
    fireAndForget(showModalBottomSheet(r.app.navigator()->currentRoute(), sheet, options),
                  "MinWindowTest");
    return waitForDepth(r.app, 3);
}

bool fullGridlet(Reach& r) {
    auto* screen = shown<GridletScreen>(r.app);
    if (!screen)
        return false;
    screen->newPuzzle(GridletSpec::presets().back());
    return screen->board().size() == 9;
}

QLabel* gridletTitle(Reach& r) {
    auto* screen = shown<GridletScreen>(r.app);
    return screen ? screen->statusLabel() : nullptr;
}

bool mixedDiceSet(Reach& r) {
    auto* screen = shown<DiceSetupScreen>(r.app);
    if (!screen)
        return false;
    // One of each kind: the label names four kinds.
    for (DieKind kind : {DieKind::d8, DieKind::d12, DieKind::d20})
        screen->changeCount(kind, 1);
    return true;
}

// A wheel of `n` options, long ones among them.
QWidget* wheelOf(ScreenFixture& f, int n) {
    const QStringList pool = {QStringLiteral("Flower arranging (Ikebana)"), QStringLiteral("Tacos"),
                              QStringLiteral("Night market street food tour"),
                              QStringLiteral("Go")};
    QStringList options;
    for (int i = 0; i < n; ++i)
        options << pool[i % pool.size()] + QStringLiteral(" %1").arg(i + 1);
    return new WheelScreen(f.app, options, QStringLiteral("wheel"));
}

// The row's page, typed, driven by `fn`.
template <typename T>
std::function<bool(Reach&)> on(std::function<bool(Reach&, T&)> fn) {
    return [fn](Reach& r) {
        T* page = shown<T>(r.app);
        return page && fn(r, *page);
    };
}

// A sheet or dialog the page opens; reached when it is up.
template <typename T>
std::function<bool(Reach&)> opening(QCoro::Task<> (T::*open)()) {
    return on<T>([open](Reach& r, T& page) {
        fireAndForget((page.*open)(), "MinWindowTest");
        return waitForDepth(r.app, 3);
    });
}

bool addHistory(ScreenFixture& f) {
    for (const char* result : {"Heads", "Tacos", "A rather long winner that needs two lines"})
        test::runTask(
            f.history.addEntry(QStringLiteral("wheel"), QString::fromUtf8(result),
                               QStringList{QStringLiteral("Tacos"), QString::fromUtf8(result)}));
    return test::runTask(f.history.getEntries()).size() == 3;
}

QWidget* diceRoller(ScreenFixture& f) {
    DiceRollRequest request;
    request.spec = DiceSpec::twoD6();
    request.environment = &diceEnvironmentById("table");
    return new DiceRollScreen(f.app, request);
}

// A flip from the keyboard to its result.
bool coinResult(Reach& r) {
    auto* coin = shown<CoinFlipScreen>(r.app);
    if (!coin || !test::waitUntil([&] { return coin->controller().isReady(); }))
        return false;

    coin->coinArea()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(coin->coinArea(), Qt::Key_Space);
    return test::waitUntil([&] { return coin->hasResult(); });
}

// The result, then a snack bar over the screen (as when the history could not be saved).
bool coinResultWithSnackBar(Reach& r) {
    if (!coinResult(r))
        return false;
    auto* coin = shown<CoinFlipScreen>(r.app);
    SnackBarHost* bar = SnackBarHost::of(coin);
    if (!bar)
        return false;
    bar->showMessage(
        QStringLiteral("Your history could not be saved. Check that the disk has "
                       "room. Vaylo keeps trying while it is open."));
    return true;
}

// A cee-lo roller whose table is ready, after one throw showing `faces` (none: before the
// first throw).
std::function<bool(Reach&)> ceeLoAfter(std::vector<int> faces) {
    return on<DiceRollScreen>([faces](Reach&, DiceRollScreen& s) {
        if (faces.empty()) {
            test::tableOf(s)->setReady(true);
            return true;
        }
        return test::ceeLoThrow(s, faces);
    });
}

QWidget* ceeLo(ScreenFixture& f) {
    return test::ceeLoRoller(f.app);
}

const std::vector<ScreenRow>& screenRows() {
    static const std::vector<ScreenRow> rows = {
        {"home", "first", nullptr},
        {"home", "menu", nullptr, openHomeMenu, /*reachAfterResize=*/true},
        {"home", "themes sheet", nullptr, openThemes},
        {"history", "first", [](ScreenFixture& f) { return f.actions.makeHistoryScreen(); }},
        {"account", "first", [](ScreenFixture& f) { return f.actions.makeAccountScreen(); }},
        {"account", "deletion sheet",
         [](ScreenFixture& f) { return f.actions.makeAccountScreen(); }, openAccountDeletion},
        {"coin", "first", [](ScreenFixture& f) { return tool(f, HomeTool::coinFlip); }},
        {"coin", "result with a snack bar",
         [](ScreenFixture& f) { return tool(f, HomeTool::coinFlip); }, coinResultWithSnackBar},
        {"cee-lo", "first", ceeLo, ceeLoAfter({})},
        {"cee-lo", "no score", ceeLo, ceeLoAfter({2, 5, 3})},
        {"cee-lo", "point", ceeLo, ceeLoAfter({2, 2, 5})},
        {"cee-lo", "instant win", ceeLo, ceeLoAfter({4, 5, 6})},
        {"cee-lo", "instant loss", ceeLo, ceeLoAfter({1, 2, 3})},
        {"snap", "first", [](ScreenFixture& f) { return tool(f, HomeTool::snapDecide); }},
        {"snap", "long items", [](ScreenFixture& f) { return tool(f, HomeTool::snapDecide); },
         fillSnapList},
        {"wheel", "first", [](ScreenFixture& f) { return tool(f, HomeTool::wheel); }},
        {"wheel", "12 options", [](ScreenFixture& f) { return wheelOf(f, 12); }},
        {"wheel", "32 options", [](ScreenFixture& f) { return wheelOf(f, 32); }},
        {"wheel", "12 options winner", [](ScreenFixture& f) { return wheelOf(f, 12); },
         on<WheelScreen>([](Reach&, WheelScreen& s) {
             if (!s.stage())
                 return false;
             s.stage()->setFocus(Qt::TabFocusReason);
             QTest::keyClick(s.stage(), Qt::Key_Space);
             // The winner, and the banner's entrance over.
             return test::waitUntil([&] {
                 return s.winner().has_value() && !s.panelTop()->isAnimating() &&
                        !s.areaBottom()->isAnimating();
             });
         })},
        {"adventure", "first", [](ScreenFixture& f) { return tool(f, HomeTool::adventure); }},
        {"adventure", "guestbook sheet",
         [](ScreenFixture& f) { return tool(f, HomeTool::adventure); }, openGuestbook},
        {"dice setup", "first", [](ScreenFixture& f) { return tool(f, HomeTool::dice); }},
        {"dice setup", "mixed set", [](ScreenFixture& f) { return tool(f, HomeTool::dice); },
         mixedDiceSet},
        {"dice roll", "first", &diceRoller},
        {"duel", "first", [](ScreenFixture& f) { return tool(f, HomeTool::duel); }},
        {"bracket", "first", [](ScreenFixture& f) { return tool(f, HomeTool::bracket); }},
        {"bracket", "battle", [](ScreenFixture& f) { return tool(f, HomeTool::bracket); },
         startBracket},
        {"games hub", "first", [](ScreenFixture& f) { return tool(f, HomeTool::timeWasters); }},
        {"gridlet", "first", [](ScreenFixture& f) -> QWidget* { return new GridletScreen(f.app); },
         nullptr, false, true, gridletTitle},
        {"gridlet", "full 9x9",
         [](ScreenFixture& f) -> QWidget* { return new GridletScreen(f.app); }, fullGridlet, false,
         true, gridletTitle},
        {"dazod avuzod", "first",
         [](ScreenFixture& f) -> QWidget* { return new LuckyLadderRaceScreen(f.app); }},
        {"rizoz azaz", "first",
         [](ScreenFixture& f) -> QWidget* { return new QuestRollScreen(f.app); }},
        {"rozar izide", "first",
         [](ScreenFixture& f) -> QWidget* { return new MatchCacheScreen(f.app); }},
        {"duel", "game", [](ScreenFixture& f) { return tool(f, HomeTool::duel); },
         on<DuelScreen>([](Reach&, DuelScreen& s) { return test::duelToGame(s); }), false,
         /*showsControls=*/false},
        {"duel", "winner", [](ScreenFixture& f) { return tool(f, HomeTool::duel); },
         on<DuelScreen>([](Reach&, DuelScreen& s) { return test::duelToWinner(s); })},
        {"bracket", "final", [](ScreenFixture& f) { return new BracketScreen(f.services); },
         on<BracketScreen>([](Reach& r, BracketScreen& s) {
             return test::bracketToFinal(s, r.fixture.virtualTime());
         })},
        {"bracket", "champion", [](ScreenFixture& f) { return new BracketScreen(f.services); },
         on<BracketScreen>([](Reach& r, BracketScreen& s) {
             return test::bracketToChampion(s, r.fixture.virtualTime());
         })},
        {"gridlet", "solved",
         [](ScreenFixture& f) -> QWidget* { return new GridletScreen(f.services); },
         on<GridletScreen>([](Reach& r, GridletScreen& s) {
             return test::solveGridlet(s, r.fixture.virtualTime());
         }),
         false, true, gridletTitle},
        {"gridlet", "rules sheet",
         [](ScreenFixture& f) -> QWidget* { return new GridletScreen(f.app); },
         opening(&GridletScreen::showRules), false, /*showsControls=*/false},
        {"dazod avuzod", "won",
         [](ScreenFixture& f) -> QWidget* { return test::scriptedRace(f.services, true); },
         on<LuckyLadderRaceScreen>([](Reach& r, LuckyLadderRaceScreen& s) {
             return test::finishRace(s, r.fixture.virtualTime()) && s.race().winner() &&
                    *s.race().winner() == "You";
         })},
        {"dazod avuzod", "lost",
         [](ScreenFixture& f) -> QWidget* { return test::scriptedRace(f.services, false); },
         on<LuckyLadderRaceScreen>([](Reach& r, LuckyLadderRaceScreen& s) {
             return test::finishRace(s, r.fixture.virtualTime()) && s.race().winner() &&
                    *s.race().winner() == "Fate";
         })},
        {"dazod avuzod", "rules sheet",
         [](ScreenFixture& f) -> QWidget* { return new LuckyLadderRaceScreen(f.app); },
         opening(&LuckyLadderRaceScreen::showRules)},
        {"rozar izide", "all matched",
         [](ScreenFixture& f) -> QWidget* { return new MatchCacheScreen(f.services, 3); },
         on<MatchCacheScreen>([](Reach& r, MatchCacheScreen& s) {
             return test::clearMatchCache(s, r.fixture.virtualTime());
         })},
        {"rozar izide", "rules sheet",
         [](ScreenFixture& f) -> QWidget* { return new MatchCacheScreen(f.app); },
         opening(&MatchCacheScreen::showRules), false, /*showsControls=*/false},
        {"adventure", "saved places sheet",
         [](ScreenFixture& f) { return tool(f, HomeTool::adventure); },
         opening(&AdventureScreen::showSavedPlaces), false, /*showsControls=*/false},
        {"wheel", "option workshop", [](ScreenFixture& f) { return tool(f, HomeTool::wheel); },
         opening(&WheelScreen::openOptionWorkshop)},
        {"dice roll", "rooms sheet", &diceRoller, opening(&DiceRollScreen::showRooms)},
        {"dice roll", "themes sheet", &diceRoller, opening(&DiceRollScreen::showThemes)},
        {"dice roll", "cee-lo rules sheet", &diceRoller, opening(&DiceRollScreen::showCeeLoRules),
         false, /*showsControls=*/false},
        {"history", "entries",
         [](ScreenFixture& f) {
             addHistory(f);
             return f.actions.makeHistoryScreen();
         }},
        {"history", "options sheet",
         [](ScreenFixture& f) {
             addHistory(f);
             return f.actions.makeHistoryScreen();
         },
         on<HistoryScreen>([](Reach& r, HistoryScreen& s) {
             fireAndForget(s.showOptions(0, 0), "MinWindowTest");
             return waitForDepth(r.app, 3);
         })},
        {"history", "clear dialog",
         [](ScreenFixture& f) {
             addHistory(f);
             return f.actions.makeHistoryScreen();
         },
         opening(&HistoryScreen::confirmClear)},
        // One unbroken word of 80 letters in every field.
        {"adventure", "long words", scoutWithLongRecents, scoutLongWordTyped},
        {"snap", "long words", [](ScreenFixture& f) { return tool(f, HomeTool::snapDecide); },
         fillSnapListWithLongWords},
        {"duel", "long words", [](ScreenFixture& f) { return tool(f, HomeTool::duel); },
         on<DuelScreen>([](Reach&, DuelScreen& s) {
             s.firstField()->clear();
             s.secondField()->clear();
             return typeInto(s.firstField(), longWord('a')) &&
                    typeInto(s.secondField(), longWord('b'));
         })},
        {"bracket", "long words", [](ScreenFixture& f) { return tool(f, HomeTool::bracket); },
         on<BracketScreen>([](Reach&, BracketScreen& s) {
             s.choicesField()->clear();
             return typeInto(s.choicesField(), longWord('a'));
         })},
        {"wheel", "option workshop long word",
         [](ScreenFixture& f) { return tool(f, HomeTool::wheel); },
         [](Reach& r) {
             if (!opening(&WheelScreen::openOptionWorkshop)(r))
                 return false;
             QWidget* route = r.app.navigator()->currentRoute();
             return typeInto(route ? route->findChild<QLineEdit*>() : nullptr, kLongWord);
         }},
        // The word added: the snack bar quotes it over the wheel.
        {"wheel", "long word added", [](ScreenFixture& f) { return tool(f, HomeTool::wheel); },
         [](Reach& r) {
             if (!opening(&WheelScreen::openOptionWorkshop)(r))
                 return false;
             QWidget* route = r.app.navigator()->currentRoute();
             auto* field = route ? route->findChild<QLineEdit*>() : nullptr;
             if (!typeInto(field, kLongWord))
                 return false;
             QTest::keyClick(field, Qt::Key_Return);
             return waitForDepth(r.app, 2) && test::waitUntil([&] {
                        return r.app.navigator()->snackBars()->currentMessage().contains(kLongWord);
                    });
         }},
        {"home", "card info", nullptr,
         [](Reach& r) {
             fireAndForget(r.app.home()->showCardInfo(0), "MinWindowTest");
             return waitForDepth(r.app, 2);
         }},
    };
    return rows;
}

class MinimumWindow : public ::testing::TestWithParam<ScreenCase> {
protected:
    MinimumWindow() { setReducedMotionOverride(true); }
    ~MinimumWindow() override {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        app.reset();
        QApplication::processEvents();
        setReducedMotionOverride(std::nullopt);
    }
    ScreenFixture fixture;
    std::unique_ptr<VayloApp> app;
};

// Lines of a wrapped text break between words, and inside a word only when it alone is wider
// than the line.
void expectWordsWhole(const ClampedText* text, const char* screen) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = text->text().split(blanks, Qt::SkipEmptyParts);
    const QStringList lines = text->linesFor(text->width());
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {  // the last line may end in an ellipsis
        for (const QString& piece : lines[i].split(blanks, Qt::SkipEmptyParts)) {
            if (words.contains(piece))
                continue;
            EXPECT_GT(ClampedText::widestWord(text->text(), text->font()), text->width())
                << screen << ": '" << text->text().toStdString() << "' breaks '"
                << piece.toStdString() << "' at width " << text->width();
        }
    }
}

// Tab from stop to stop through the route: at each, the focus ring goes around the control that
// has the focus and its outline runs across no other control (a ring as an oval around a whole
// page or a list cuts through what they hold).
void expectRingsAroundTheirControls(VayloApp& app, QWidget* route, const std::string& where) {
    app.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app, test::kHangMs)) << where;
    Navigator* nav = app.navigator();
    FocusRing* ring = nav->focusRing();
    QWidget* first = nullptr;
    for (int stop = 0; stop < 80; ++stop) {
        QWidget* before = QApplication::focusWidget();
        QTest::keyClick(before ? before : nav, Qt::Key_Tab);
        QApplication::processEvents();
        QWidget* now = QApplication::focusWidget();
        // Round the route once; a field that takes Tab as text ends the walk.
        if (!now || now == before || now == first || !route->isAncestorOf(now))
            break;
        if (!first)
            first = now;
        // Every stop shows where the focus is (a page that scrolls, around its bar).
        EXPECT_EQ(ring->target(), now) << where << ": no ring around " << test::describeWidget(now);
        if (!ring->target())
            continue;
        QPainterPath outline;
        outline.addRoundedRect(QRectF(ring->geometry()).adjusted(1, 1, -1, -1), ring->radius(),
                               ring->radius());
        QPainterPathStroker stroker;
        stroker.setWidth(2);
        QPainterPath stroke = stroker.createStroke(outline);
        if (!ring->mask().isEmpty()) {
            QPainterPath shown;
            shown.addRegion(ring->mask().translated(ring->pos()));
            stroke = stroke.intersected(shown);
        }
        for (const QWidget* w : route->findChildren<QWidget*>()) {
            if (!test::isQtControl(w) || !w->isVisible() || w == now || w->isAncestorOf(now))
                continue;
            // What the control shows (its contents margins are room for its shadow).
            QRect rect(w->mapTo(nav, w->contentsRect().topLeft()), w->contentsRect().size());
            if (const QWidget* port = scrollViewportOf(w, &app))
                rect &= QRect(port->mapTo(nav, QPoint(0, 0)), port->size());
            // A ring may brush a close neighbour's edge; it must not run through it.
            rect.adjust(6, 6, -6, -6);
            if (rect.isEmpty())
                continue;
            EXPECT_FALSE(stroke.intersects(QRectF(rect)))
                << where << ": the ring around " << test::describeWidget(now) << " runs across "
                << test::describeWidget(w);
        }
    }
}

TEST_P(MinimumWindow, EveryControlIsWhollyVisibleAndApartFromTheOthers) {
    const auto& [row, arrival] = GetParam();

    app = std::make_unique<VayloApp>(fixture.cosmetics, fixture.app.scheduler, fixture.actions);
    app->resize(arrival == Arrival::opened ? runner::kMinimumWindowSize : QSize(1280, 720));
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get(), test::kHangMs));
    if (row.make) {
        QWidget* page = row.make(fixture);
        ASSERT_NE(page, nullptr);
        (void)app->navigator()->push(page);
        ASSERT_TRUE(waitForDepth(*app, 2));
    }
    ASSERT_TRUE(test::waitForLayout(*app));
    Reach reach{fixture, *app};
    if (row.reach && !row.reachAfterResize) {
        ASSERT_TRUE(row.reach(reach)) << row.name << ": " << row.state << " not reached";
    }
    if (arrival == Arrival::resized) {
        ASSERT_TRUE(test::waitForLayout(*app));
        app->resize(runner::kMinimumWindowSize);
    }
    if (row.reach && row.reachAfterResize) {
        ASSERT_TRUE(test::waitForLayout(*app));
        ASSERT_TRUE(row.reach(reach)) << row.name << ": " << row.state << " not reached";
    }
    ASSERT_TRUE(test::waitForLayout(*app));
    ASSERT_EQ(app->size(), runner::kMinimumWindowSize);

    QWidget* route = app->navigator()->currentRoute();
    ASSERT_NE(route, nullptr);
    const QWidget* window = app.get();
    const std::string where = std::string(row.name) + " (" + row.state + ")";
    struct Control {
        const QWidget* widget;
        QRect rect;  // in window coordinates
        const QWidget* viewport;
    };
    std::vector<Control> controls;
    for (const QWidget* w : route->findChildren<QWidget*>()) {
        if (!test::isQtControl(w) || !w->isVisible() || w->width() <= 0 || w->height() <= 0)
            continue;
        // Controls of a combo box's or spin box's own (its line edit, its arrows) are part of it.
        if (qobject_cast<const QComboBox*>(w->parentWidget()) ||
            qobject_cast<const QAbstractSpinBox*>(w->parentWidget()))
            continue;
        // A control's contents margins are room for its shadow, not part of what it shows.
        const QRect rect(w->mapTo(window, w->contentsRect().topLeft()), w->contentsRect().size());
        const QWidget* viewport = scrollViewportOf(w, window);
        // What the parents leave of it, up to the window or to a scroll area (whose content
        // scrolls into view).
        QRect visible = rect;
        for (const QWidget* p = w->parentWidget(); p && p != viewport; p = p->parentWidget())
            visible &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
        EXPECT_TRUE(visible.adjusted(-1, -1, 1, 1).contains(rect))
            << where << ": " << test::describeWidget(w) << " at " << rect.x() << "," << rect.y()
            << " " << rect.width() << "x" << rect.height() << " is cut to " << visible.width()
            << "x" << visible.height();
        // Content that scrolls scrolls up and down only: it is never wider than its viewport.
        if (viewport) {
            const QRect port(viewport->mapTo(window, QPoint(0, 0)), viewport->size());
            EXPECT_TRUE(rect.left() >= port.left() - 1 && rect.right() <= port.right() + 1)
                << where << ": " << test::describeWidget(w)
                << " lies beside its scrolling viewport";
        }
        // A button squeezed below its smallest size cuts its own label.
        if (qobject_cast<const QAbstractButton*>(w) && w->minimumSizeHint().isValid() &&
            !qobject_cast<const QLineEdit*>(w->parentWidget())) {  // a field's own clear button
            EXPECT_GE(w->height(), w->minimumSizeHint().height())
                << where << ": " << test::describeWidget(w) << " is " << w->height()
                << " high and its label needs " << w->minimumSizeHint().height();
        }
        controls.push_back({w, rect, viewport});
    }
    // Nothing the route shows runs past the window's sides, nor past those of the viewport it
    // scrolls in: no text, however long its words, makes a page wider than the window. A popup
    // (a menu) is a window of its own, checked below; a decorative layer (a glow, confetti) may
    // spill over the edge, and so may a widget's contents margins, room for its shadow or glow.
    for (const QWidget* w : route->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0 || w->window() != window ||
            DecorativeOverlay::isDecorative(w))
            continue;
        const QRect rect(w->mapTo(window, w->contentsRect().topLeft()), w->contentsRect().size());
        const QWidget* viewport = scrollViewportOf(w, window);
        const QRect bounds = viewport
                                 ? QRect(viewport->mapTo(window, QPoint(0, 0)), viewport->size())
                                 : window->rect();
        EXPECT_TRUE(rect.left() >= bounds.left() - 1 && rect.right() <= bounds.right() + 1)
            << where << ": " << test::describeWidget(w) << " spans x " << rect.left() << ".."
            << rect.right() << " past " << bounds.left() << ".." << bounds.right();
    }
    // A label shows all of its text (a cut label sets its own shorter text): each of its lines
    // fits, and a word-wrapping one holds no word wider than itself, which it would cut at its
    // edge. So does the snack bar's.
    QList<QLabel*> labels = route->findChildren<QLabel*>();
    if (SnackBarHost* bar = app->navigator()->snackBars(); bar->isVisible())
        labels += bar->findChildren<QLabel*>();
    for (const QLabel* label : labels) {
        if (!label->isVisible() || label->text().isEmpty() || label->textFormat() == Qt::RichText ||
            Qt::mightBeRichText(label->text()))
            continue;
        const QFontMetrics metrics(label->font());
        if (label->wordWrap()) {
            const double needed = ClampedText::widestWord(label->text(), label->font());
            EXPECT_LE(needed, label->contentsRect().width() + 1)
                << where << ": a word of label '" << label->text().toStdString() << "' needs "
                << needed << " and the label has " << label->contentsRect().width();
            continue;
        }
        for (const QString& line : label->text().split(QLatin1Char('\n'))) {
            const int needed = metrics.horizontalAdvance(line);
            EXPECT_LE(needed, label->contentsRect().width() + 1)
                << where << ": label '" << line.toStdString() << "' needs " << needed << " and has "
                << label->contentsRect().width();
        }
    }
    for (const ClampedText* text : route->findChildren<ClampedText*>()) {
        if (text->isVisible())
            expectWordsWhole(text, where.c_str());
    }
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const Control& a = controls[i];
            const Control& b = controls[j];
            if (a.viewport != b.viewport || a.widget->isAncestorOf(b.widget) ||
                b.widget->isAncestorOf(a.widget))
                continue;
            // A shared edge pixel is not an overlap.
            const QRect common = a.rect.adjusted(1, 1, -1, -1) & b.rect.adjusted(1, 1, -1, -1);
            EXPECT_TRUE(common.isEmpty())
                << where << ": " << test::describeWidget(a.widget) << " and "
                << test::describeWidget(b.widget) << " overlap by " << common.width() << "x"
                << common.height();
        }
    }
    // No snack bar lies over a result.
    if (SnackBarHost* bar = app->navigator()->snackBars(); bar->isVisible()) {
        const QRect barRect(bar->mapTo(window, QPoint(0, 0)), bar->size());
        for (const JuicyResultText* result : route->findChildren<JuicyResultText*>()) {
            const QRect resultRect(result->mapTo(window, QPoint(0, 0)), result->size());
            EXPECT_FALSE(result->isVisible() && barRect.intersects(resultRect))
                << where << ": the snack bar at " << barRect.y() << ".." << barRect.bottom()
                << " covers the result at " << resultRect.y() << ".." << resultRect.bottom();
        }
    }
    // An open menu lies inside the window.
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        const QRect inside(window->mapToGlobal(QPoint(0, 0)), window->size());
        EXPECT_TRUE(inside.contains(menu->geometry()))
            << where << ": the menu at " << menu->x() << "," << menu->y() << " " << menu->width()
            << "x" << menu->height() << " leaves the window at " << inside.x() << "," << inside.y()
            << " " << inside.width() << "x" << inside.height();
    }
    if (row.showsControls) {
        EXPECT_FALSE(controls.empty()) << where << " shows no control at all";
    }
    if (row.titleLine) {
        const QLabel* line = row.titleLine(reach);
        ASSERT_NE(line, nullptr) << where;
        EXPECT_EQ(line->text(), line->accessibleName()) << where << ": the title line is cut";
        EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(line->accessibleName()),
                  line->contentsRect().width())
            << where;
    }
    expectRingsAroundTheirControls(*app, route, where);
}

INSTANTIATE_TEST_SUITE_P(AllScreens, MinimumWindow,
                         ::testing::Combine(::testing::ValuesIn(screenRows()),
                                            ::testing::Values(Arrival::opened, Arrival::resized)),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                             const ScreenRow& row = std::get<0>(info.param);
                             return test::testName(std::string(row.name) + "_" + row.state + "_" +
                                                   (std::get<1>(info.param) == Arrival::opened
                                                        ? "opened"
                                                        : "resized"));
                         });

// The row of the table above for a screen and state.
const ScreenRow& screenRow(std::string_view name, std::string_view state) {
    for (const ScreenRow& row : screenRows())
        if (row.name == name && row.state == state)
            return row;
    throw std::invalid_argument("no such row");
}

// The control of the main action of page T in its state (a result's, where it shows one).
template <typename T>
std::function<QWidget*(Reach&)> mainActionOf() {
    return [](Reach& r) -> QWidget* {
        T* page = shown<T>(r.app);
        return page ? page->focusProxy() : nullptr;
    };
}

std::function<QWidget*(Reach&)> controlNamed(const char* objectName) {
    return [objectName](Reach& r) -> QWidget* {
        QWidget* route = r.app.navigator()->currentRoute();
        return route ? route->findChild<QWidget*>(QString::fromLatin1(objectName)) : nullptr;
    };
}

std::function<QWidget*(Reach&)> buttonLabelled(const char* label) {
    return [label](Reach& r) -> QWidget* {
        QWidget* route = r.app.navigator()->currentRoute();
        for (QAbstractButton* b :
             route ? route->findChildren<QAbstractButton*>() : QList<QAbstractButton*>{})
            if (b->isVisible() && b->accessibleName() == QLatin1String(label))
                return b;
        return nullptr;
    };
}

// A screen in a state, and the control that holds the focus through the resizes (null: the last
// stop of Tab on the page).
struct FocusRow {
    ScreenRow screen;
    std::function<QWidget*(Reach&)> held = nullptr;
    // The control that has the focus at the other size, where `held` is folded away (null: held
    // shows at both sizes).
    std::function<QWidget*(Reach&)> whileHidden = nullptr;
    // `held` has the focus as soon as the state is reached (a dialog that opens on its field).
    bool focusedOnOpen = false;
};

// Where `w` lies out of view: beside or below the window, or outside the viewport of a scrolling
// area around it. Empty when all of it shows.
std::string outOfView(const QWidget* w, const QWidget* window) {
    const QRect rect(w->mapTo(window, QPoint(0, 0)), w->size());
    if (!window->rect().adjusted(-1, -1, 1, 1).contains(rect))
        return test::describeWidget(w) + " at y " + std::to_string(rect.y()) + ".." +
               std::to_string(rect.bottom()) + " is outside the window's " +
               std::to_string(window->height());
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
        if (!area || area->viewport() != p)
            continue;
        const QRect port(p->mapTo(window, QPoint(0, 0)), p->size());
        if (!port.adjusted(-1, -1, 1, 1).contains(rect))
            return test::describeWidget(w) + " at " + std::to_string(rect.x()) + ".." +
                   std::to_string(rect.right()) + ", " + std::to_string(rect.y()) + ".." +
                   std::to_string(rect.bottom()) + " is outside its scrolling viewport at " +
                   std::to_string(port.x()) + ".." + std::to_string(port.right()) + ", " +
                   std::to_string(port.y()) + ".." + std::to_string(port.bottom());
    }
    return {};
}

enum class Start { smallest, large };
using FocusCase = std::tuple<FocusRow, Start>;

std::function<QWidget*(Reach&)> homeBarButton(const char* name) {
    return [name](Reach& r) -> QWidget* {
        for (QWidget* w : r.app.home()->findChildren<QWidget*>())
            if (w->isVisible() && w->accessibleName() == QLatin1String(name))
                return w;
        return nullptr;
    };
}

void PrintTo(const FocusCase& c, std::ostream* os) {
    *os << std::get<0>(c).screen.name << " (" << std::get<0>(c).screen.state << ", from "
        << (std::get<1>(c) == Start::smallest ? "400x560" : "1280x720") << ")";
}

const std::vector<FocusRow>& focusRows() {
    static const std::vector<FocusRow> rows = {
        {screenRow("home", "first"),
         [](Reach& r) -> QWidget* {
             for (HomeCardView* card : r.app.home()->findChildren<HomeCardView*>())
                 if (card->isVisible())
                     return card;
             return nullptr;
         }},
        {screenRow("history", "entries")},
        {screenRow("account", "first")},
        {{"coin", "result", [](ScreenFixture& f) { return tool(f, HomeTool::coinFlip); },
          coinResult},
         buttonLabelled("Flip Again")},
        {screenRow("cee-lo", "point"), controlNamed("dice_roll_button")},
        {screenRow("snap", "long items")},
        {screenRow("wheel", "12 options winner"), mainActionOf<WheelScreen>()},
        {screenRow("adventure", "first")},
        {screenRow("dice setup", "mixed set")},
        {screenRow("dice roll", "first")},
        {screenRow("duel", "winner"), mainActionOf<DuelScreen>()},
        {screenRow("bracket", "champion"), mainActionOf<BracketScreen>()},
        {screenRow("games hub", "first")},
        {screenRow("gridlet", "solved"), mainActionOf<GridletScreen>()},
        {screenRow("dazod avuzod", "won"), mainActionOf<LuckyLadderRaceScreen>()},
        {screenRow("rizoz azaz", "first")},
        {screenRow("rozar izide", "all matched"), mainActionOf<MatchCacheScreen>()},
        {screenRow("wheel", "option workshop"),
         [](Reach& r) -> QWidget* {
             QWidget* route = r.app.navigator()->currentRoute();
             return route ? route->findChild<QLineEdit*>() : nullptr;
         },
         nullptr, /*focusedOnOpen=*/true},
    };
    return rows;
}

// The home bar's History and About buttons exist only in the wide bar and ⋮ only in the narrow
// one: each starts at the size that shows it.
const std::vector<FocusCase>& homeBarCases() {
    static const std::vector<FocusCase> cases = {
        {{{"home", "bar History"}, homeBarButton("History"), homeBarButton("More")}, Start::large},
        {{{"home", "bar About"}, homeBarButton("About and legal"), homeBarButton("More")},
         Start::large},
        // ⋮ held the focus of none of them: the first it stands in for, in Tab order, takes it.
        {{{"home", "bar More"}, homeBarButton("More"), homeBarButton("History")}, Start::smallest},
    };
    return cases;
}

class FocusThroughResize : public ::testing::TestWithParam<FocusCase> {
protected:
    FocusThroughResize() { setReducedMotionOverride(true); }
    ~FocusThroughResize() override {
        app.reset();
        QApplication::processEvents();
        setReducedMotionOverride(std::nullopt);
    }
    ScreenFixture fixture;
    std::unique_ptr<VayloApp> app;
};

// The control with the keyboard focus keeps it, with its ring in view, when the window goes from
// the smallest size to a wide one and back (or the other way): a layout that moves, hides or
// rebuilds it on the way gives it back, never hands it to the next control in the chain (Back).
TEST_P(FocusThroughResize, TheFocusedControlKeepsTheFocus) {
    const auto& [row, start] = GetParam();
    const QSize sizes[2] = {
        start == Start::smallest ? runner::kMinimumWindowSize : QSize(1280, 720),
        start == Start::smallest ? QSize(1280, 720) : runner::kMinimumWindowSize};
    const std::string where = std::string(row.screen.name) + " (" + row.screen.state + ")";

    app = std::make_unique<VayloApp>(fixture.cosmetics, fixture.app.scheduler, fixture.actions);
    app->resize(sizes[0]);
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get(), test::kHangMs));
    app->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.get(), test::kHangMs));
    if (row.screen.make) {
        QWidget* page = row.screen.make(fixture);
        ASSERT_NE(page, nullptr);
        (void)app->navigator()->push(page);
        ASSERT_TRUE(waitForDepth(*app, 2));
    }
    ASSERT_TRUE(test::waitForLayout(*app));
    Reach reach{fixture, *app};
    if (row.screen.reach) {
        ASSERT_TRUE(row.screen.reach(reach)) << where << " not reached";
    }
    ASSERT_TRUE(test::waitForLayout(*app));

    Navigator* nav = app->navigator();
    QWidget* route = nav->currentRoute();
    ASSERT_NE(route, nullptr);
    // The control a page, sheet or dialog opened on shows, scrolled to where it lies.
    QWidget* opened = QApplication::focusWidget();
    if (row.focusedOnOpen) {
        QWidget* field = row.held(reach);
        const bool onField = test::waitUntil([&] {
            opened = QApplication::focusWidget();
            return field && opened == field;
        });
        ASSERT_TRUE(onField) << where << ": it opened with the focus on "
                             << test::describeWidget(opened);
    }
    if (opened && route->isAncestorOf(opened)) {
        (void)test::waitUntil([&] { return outOfView(opened, app.get()).empty(); });
        EXPECT_EQ(outOfView(opened, app.get()), "") << where << " as it opened";
    }
    QPointer<QWidget> held;
    if (row.held) {
        held = row.held(reach);
        ASSERT_TRUE(held && held->isVisible()) << where << ": no control to hold the focus";
        // A key press turns the ring on, as when the user came there by keyboard.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : nav,
                        Qt::Key_Tab);
        held->setFocus(Qt::TabFocusReason);
    } else {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : nav,
                        Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        held = QApplication::focusWidget();
    }
    QApplication::processEvents();
    ASSERT_TRUE(held && route->isAncestorOf(held) && (held->focusPolicy() & Qt::TabFocus))
        << where << ": the focus is on " << test::describeWidget(held);
    ASSERT_EQ(QApplication::focusWidget(), held.data()) << where;
    const std::string control = test::describeWidget(held);

    const QPointer<QWidget> original = held;
    for (const QSize size : {sizes[1], sizes[0]}) {
        app->resize(size);
        ASSERT_TRUE(test::waitForLayout(*app));
        ASSERT_EQ(app->size(), size);
        // Where the size folds the control away, the one standing in for it has the focus.
        const bool folded = row.whileHidden && original && !original->isVisible();
        const QPointer<QWidget> expected = folded ? row.whileHidden(reach) : original.data();
        const std::string wanted = expected ? test::describeWidget(expected) : control;
        const auto focusedAsWanted = [&](QWidget* now) {
            if (!now)
                return false;
            if (folded)
                return now == expected.data();
            if (held && now == held.data())
                return true;
            // A control the page rebuilt for the new size hands the focus to its twin (the same
            // kind, saying the same), never to another one.
            return (!held || !held->isVisible()) && test::describeWidget(now) == control;
        };
        const auto settled = [&] {
            QWidget* now = QApplication::focusWidget();
            return focusedAsWanted(now) && nav->focusRing()->target() == now &&
                   outOfView(now, app.get()).empty();
        };
        (void)test::waitUntil(settled);
        QWidget* now = QApplication::focusWidget();
        const std::string at = where + " at " + std::to_string(size.width()) + "x" +
                               std::to_string(size.height()) + ": ";
        ASSERT_TRUE(focusedAsWanted(now))
            << at << wanted << " did not get the focus; " << test::describeWidget(now) << " has it";
        if (!folded)
            held = now;
        EXPECT_EQ(nav->focusRing()->target(), now) << at << "the ring is not around " << wanted;
        EXPECT_EQ(outOfView(now, app.get()), "") << at;
    }
}

INSTANTIATE_TEST_SUITE_P(AllScreens, FocusThroughResize,
                         ::testing::Combine(::testing::ValuesIn(focusRows()),
                                            ::testing::Values(Start::smallest, Start::large)),
                         [](const ::testing::TestParamInfo<FocusCase>& info) {
                             const ScreenRow& row = std::get<0>(info.param).screen;
                             return test::testName(std::string(row.name) + "_" + row.state +
                                                   (std::get<1>(info.param) == Start::smallest
                                                        ? "_from_smallest"
                                                        : "_from_large"));
                         });

INSTANTIATE_TEST_SUITE_P(HomeBar, FocusThroughResize, ::testing::ValuesIn(homeBarCases()),
                         [](const ::testing::TestParamInfo<FocusCase>& info) {
                             return test::testName(std::get<0>(info.param).screen.state);
                         });

}  // namespace
}  // namespace vaylo
