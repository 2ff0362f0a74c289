// After a tap on a screen, the keyboard's next Enter does the screen's main action: the focus is
// on that action's control (where the ring shows it once a key is pressed), and Enter presses it.
// One row per screen and state a user reaches; the tap lands on a blank spot of the screen (a
// label, which takes no focus), as a user clicks into a page before reaching for the keyboard.
#include "app/live_home_actions.h"
#include "app/screens/bracket/bracket_battle_card.h"
#include "app/screens/bracket/bracket_screen.h"
#include "app/screens/coin/coin_flip_screen.h"
#include "app/screens/dice/dice_setup_screen.h"
#include "app/screens/duel/duel_screen.h"
#include "app/screens/duel/duel_winner_view.h"
#include "app/screens/games/dazod_avuzod/lucky_ladder_race_screen.h"
#include "app/screens/games/gridlet/gridlet_screen.h"
#include "app/screens/games/rozar_izide/match_cache_screen.h"
#include "app/screens/snap/edit_items_view.h"
#include "app/screens/snap/snap_decide_screen.h"
#include "app/screens/wheel/wheel_screen.h"
#include "app/services/audio_service.h"
#include "app/shell/app_theme.h"
#include "app/widgets/swap_transition.h"
#include "tests/shell/screen_states.h"
#include "tests/shell/tool_services.h"
#include "tests/support/press_guards.h"
#include "tests/support/wait.h"
#include "toolkit/base/virtual_clock.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace vaylo {
namespace {

using EnterContext = test::StateContext;

// Each row is one parameter of the test: a screen, a state it can be brought to, and how to build,
// reach, find and check the main action. The screen and state names appear in failure messages and
// in the test's name.
struct EnterRow {
    const char* screen;
    const char* state;
    // Builds the page to be pushed; the test pushes it onto the navigator.
    std::function<QWidget*(EnterContext&)> make;
    // Drives the pushed page into the row's state; null: the state it opens in.
    std::function<bool(EnterContext&, QWidget*)> reach;
    // The control of the main action in that state.
    std::function<QWidget*(QWidget*)> main;
    // Whether the main action was done (after Enter).
    std::function<bool(EnterContext&, QWidget*)> done;
};

// GoogleTest finds this overload through argument-dependent lookup, so a failing row prints as
// "screen (state)" and not as raw bytes.
void PrintTo(const EnterRow& row, std::ostream* os) {
    *os << row.screen << " (" << row.state << ")";
}

// Returns the page itself if it is a T, else its first descendant T, or nullptr if there is
// neither. Callers dereference the result without a check.
template <typename T>
T* as(QWidget* page) {
    if (auto* typed = qobject_cast<T*>(page))
        return typed;
    return page->findChild<T*>();
}

// Returns the first visible button whose accessible name or text starts with the prefix, comparing
// case-sensitively. If two shown buttons share the prefix, the order of findChildren decides which
// one is returned.
QWidget* buttonCalled(QWidget* root, const QString& prefix) {
    for (auto* b : root->findChildren<QAbstractButton*>()) {
        if (!b->isVisible())
            continue;
        if (b->accessibleName().startsWith(prefix) || b->text().startsWith(prefix))
            return b;
    }
    return nullptr;
}

QWidget* toolPage(EnterContext& c, HomeTool tool) {
    // Uses the same factory the home hub uses, so each tool page is built as the app builds it.
    return c.services.actions.makeToolScreen(tool);
}

// Cee-lo after one throw showing `faces`: the main button throws again (or starts the next
// game).
EnterRow ceeLoRow(const char* state, std::vector<int> faces) {
    // The faces are captured by value because the row outlives this call. Done means two rolls are
    // on the table: the one from reach and the one from Enter.
    return {"cee-lo",
            state,
            [](EnterContext& c) -> QWidget* { return test::ceeLoRoller(c.playedGames()); },
            [faces](EnterContext&, QWidget* p) {
                return test::ceeLoThrow(*as<DiceRollScreen>(p), faces);
            },
            [](QWidget* p) { return p->findChild<QWidget*>(QStringLiteral("dice_roll_button")); },
            [](EnterContext&, QWidget* p) { return test::tableOf(*p)->rolls.size() == 2; }};
}

const std::vector<EnterRow>& enterRows() {
    // This is a function-local static, built once, so ValuesIn and every test refer to the same
    // rows.
    static const std::vector<EnterRow> rows = {
        {"dice setup", "first", [](EnterContext& c) { return toolPage(c, HomeTool::dice); },
         nullptr, [](QWidget* p) { return buttonCalled(p, QStringLiteral("THROW")); },
         [](EnterContext& c, QWidget*) { return c.nav->depth() == 3; }},
        {"duel", "setup", [](EnterContext& c) { return toolPage(c, HomeTool::duel); },
         [](EnterContext&, QWidget* p) {
             as<DuelScreen>(p)->firstField()->setText(QStringLiteral("Tea"));
             as<DuelScreen>(p)->secondField()->setText(QStringLiteral("Coffee"));
             // Both names are filled, so the duel can start.
             return true;
         },
         // Enter in a name field starts the duel, as DUEL does.
         [](QWidget* p) -> QWidget* { return as<DuelScreen>(p)->firstField(); },
         [](EnterContext&, QWidget* p) {
             return as<DuelScreen>(p)->phase() == DuelScreen::Phase::game;
         }},
        {"duel", "winner", [](EnterContext& c) { return toolPage(c, HomeTool::duel); },
         [](EnterContext&, QWidget* p) {
             // The test waits for the press guards to clear, so that Enter is not swallowed just
             // after the winner is shown.
             return test::duelToWinner(*as<DuelScreen>(p)) && test::waitForPressGuards(*p);
         },
         [](QWidget* p) { return buttonCalled(p, QStringLiteral("PLAY AGAIN")); },
         [](EnterContext&, QWidget* p) {
             return as<DuelScreen>(p)->phase() != DuelScreen::Phase::winner;
         }},
        {"snap", "two choices", [](EnterContext& c) { return toolPage(c, HomeTool::snapDecide); },
         [](EnterContext&, QWidget* p) {
             EditItemsView* entry = as<SnapDecideScreen>(p)->entry();
             for (const char* item : {"Tea", "Coffee"}) {
                 entry->field()->setText(QString::fromLatin1(item));
                 // Return in the field adds the typed item; after two items, entry->canStart()
                 // should report that the spin can begin.
                 QTest::keyClick(entry->field(), Qt::Key_Return);
             }
             return entry->canStart();
         },
         // Enter in the empty new-item field starts the wheel, as "Spin the Wheel" does.
         [](QWidget* p) -> QWidget* { return as<SnapDecideScreen>(p)->entry()->field(); },
         [](EnterContext& c, QWidget* p) { return c.nav->currentRoute() != p; }},
        {"wheel", "result", [](EnterContext& c) { return toolPage(c, HomeTool::wheel); },
         [](EnterContext&, QWidget* p) {
             // A spin by key, as a user starts one from the keyboard.
             WheelScreen* wheel = as<WheelScreen>(p);
             QWidget* stage = wheel->stage();
             // Without a stage there is nothing to spin, so the row fails to reach its state.
             if (!stage)
                 return false;
             // The stage is focused first so that Space reaches it as a keyboard user's would.
             stage->setFocus(Qt::TabFocusReason);
             QTest::keyClick(stage, Qt::Key_Space);
             // The winner, and the banner's entrance over.
             return test::waitUntil([&] {
                 // Waiting for both panels to stop animating means the AGAIN button is in place
                 // before the tap and Enter.
                 return wheel->winner().has_value() && !wheel->panelTop()->isAnimating() &&
                        !wheel->areaBottom()->isAnimating();
             });
         },
         [](QWidget* p) { return buttonCalled(p, QStringLiteral("AGAIN")); },
         [](EnterContext&, QWidget* p) { return !as<WheelScreen>(p)->winner().has_value(); }},
        {"bracket", "setup", [](EnterContext& c) { return toolPage(c, HomeTool::bracket); },
         [](EnterContext&, QWidget* p) {
             as<BracketScreen>(p)->choicesField()->setPlainText(
                 QStringLiteral("Tacos\nRamen\nPizza\nSushi"));
             // Four choices with a target of four make a valid bracket for START BRACKET.
             as<BracketScreen>(p)->setTargetSize(4);
             return true;
         },
         [](QWidget* p) { return buttonCalled(p, QStringLiteral("START BRACKET")); },
         [](EnterContext&, QWidget* p) {
             return as<BracketScreen>(p)->model().phase() == BracketPhase::battle;
         }},
        {"bracket", "battle", [](EnterContext& c) { return toolPage(c, HomeTool::bracket); },
         [](EnterContext&, QWidget* p) { return test::bracketToBattle(*as<BracketScreen>(p)); },
         [](QWidget* p) -> QWidget* { return as<BracketScreen>(p)->card(false); },
         [](EnterContext&, QWidget* p) { return as<BracketScreen>(p)->model().matchIndex() > 0; }},
        {"bracket", "champion", [](EnterContext& c) { return toolPage(c, HomeTool::bracket); },
         [](EnterContext&, QWidget* p) {
             // This row runs on real time; the game rows below run on the context's virtual time.
             return test::bracketToChampion(*as<BracketScreen>(p), EnterContext::realTime()) &&
                    test::waitForPressGuards(*p);
         },
         [](QWidget* p) { return buttonCalled(p, QStringLiteral("Again")); },
         [](EnterContext&, QWidget* p) {
             return as<BracketScreen>(p)->model().phase() == BracketPhase::setup;
         }},
        {"gridlet", "solved",
         [](EnterContext& c) -> QWidget* { return new GridletScreen(c.playedGames()); },
         [](EnterContext& c, QWidget* p) {
             return test::solveGridlet(*as<GridletScreen>(p), c.virtualTime());
         },
         [](QWidget* p) -> QWidget* { return as<GridletScreen>(p)->newPuzzleButton(); },
         [](EnterContext&, QWidget* p) { return !as<GridletScreen>(p)->board().completed(); }},
        {"rozar izide", "first",
         [](EnterContext& c) -> QWidget* { return new MatchCacheScreen(c.playedGames(), 3); },
         nullptr, [](QWidget* p) { return buttonCalled(p, QStringLiteral("Hidden match card")); },
         [](EnterContext&, QWidget* p) {
             // Done means one card is face up after Enter.
             return as<MatchCacheScreen>(p)->board().faceUp().size() == 1;
         }},
        {"rozar izide", "all matched",
         [](EnterContext& c) -> QWidget* { return new MatchCacheScreen(c.playedGames(), 3); },
         [](EnterContext& c, QWidget* p) {
             return test::clearMatchCache(*as<MatchCacheScreen>(p), c.virtualTime());
         },
         [](QWidget* p) { return buttonCalled(p, QStringLiteral("NEW CACHE")); },
         [](EnterContext&, QWidget* p) { return !as<MatchCacheScreen>(p)->board().cleared(); }},
        // Under reduced motion (as every row here), the coin tapped and landed.
        {"coin", "result", [](EnterContext& c) { return toolPage(c, HomeTool::coinFlip); },
         [](EnterContext&, QWidget* p) {
             auto* coin = as<CoinFlipScreen>(p);
             // A tap before the controller is ready is not relied on; a timeout makes the reach
             // fail.
             if (!QTest::qWaitFor([&] { return coin->controller().isReady(); }, test::kHangMs))
                 return false;
             QTest::mouseClick(coin->coinArea(), Qt::LeftButton, Qt::NoModifier,
                               coin->coinArea()->rect().center());
             return QTest::qWaitFor([&] { return coin->hasResult(); }, test::kHangMs);
         },
         [](QWidget* p) { return buttonCalled(p, QStringLiteral("Flip Again")); },
         [](EnterContext&, QWidget* p) { return !as<CoinFlipScreen>(p)->hasResult(); }},
        ceeLoRow("instant win", {4, 5, 6}),
        ceeLoRow("instant loss", {1, 2, 3}),
        ceeLoRow("point", {2, 2, 5}),
        ceeLoRow("no score", {2, 5, 3}),
        {"dazod avuzod", "a round thrown",
         [](EnterContext& c) -> QWidget* { return test::scriptedRace(c.playedGames(), true); },
         [](EnterContext& c, QWidget* p) {
             return test::raceRound(*as<LuckyLadderRaceScreen>(p), c.virtualTime());
         },
         [](QWidget* p) -> QWidget* { return as<LuckyLadderRaceScreen>(p)->dieArea(); },
         [](EnterContext&, QWidget* p) {
             // Two player rolls: the round thrown by reach and the one Enter throws.
             return as<LuckyLadderRaceScreen>(p)->race().rolls(RaceActor::player) == 2;
         }},
        {"rizoz azaz", "a turn thrown",
         [](EnterContext& c) -> QWidget* {
             return new QuestRollScreen(c.playedGames(), test::scriptedQuestOptions());
         },
         [](EnterContext& c, QWidget* p) {
             return test::questTurn(*as<QuestRollScreen>(p), c.virtualTime());
         },
         [](QWidget* p) -> QWidget* { return as<QuestRollScreen>(p)->dicePanel(); },
         [](EnterContext&, QWidget* p) { return as<QuestRollScreen>(p)->rolling(); }},
        {"dazod avuzod", "won",
         [](EnterContext& c) -> QWidget* { return test::scriptedRace(c.playedGames(), true); },
         [](EnterContext& c, QWidget* p) {
             return test::finishRace(*as<LuckyLadderRaceScreen>(p), c.virtualTime());
         },
         [](QWidget* p) -> QWidget* { return as<LuckyLadderRaceScreen>(p)->dieArea(); },
         [](EnterContext&, QWidget* p) {
             // Done means the finished race has been replaced by a new one.
             return !as<LuckyLadderRaceScreen>(p)->race().finished();
         }},
        {"rizoz azaz", "first",
         [](EnterContext& c) -> QWidget* {
             return new QuestRollScreen(c.playedGames(), test::scriptedQuestOptions());
         },
         nullptr, [](QWidget* p) { return p->findChild<QWidget*>(QStringLiteral("startQuest")); },
         [](EnterContext&, QWidget* p) {
             return as<QuestRollScreen>(p)->phase() == QuestRollScreen::Phase::running;
         }},
    };
    return rows;
}

// A blank spot of the page: the middle of its first shown label that lies in no control.
QWidget* blankSpot(QWidget* page) {
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->width() < 8 || label->height() < 8)
            continue;
        bool inControl = false;
        for (QWidget* p = label->parentWidget(); p && p != page; p = p->parentWidget())
            inControl =
                inControl || qobject_cast<QAbstractButton*>(p) || (p->focusPolicy() & Qt::TabFocus);
        if (!inControl)
            return label;
    }
    return page;
}

class NextEnter : public ::testing::TestWithParam<EnterRow> {
protected:
    // Reduced motion is on before any row builds its page, and it is turned off in the destructor
    // only after the window is destroyed and events are flushed.
    NextEnter() { setReducedMotionOverride(true); }
    ~NextEnter() override {
        window.reset();
        QApplication::processEvents();
        setReducedMotionOverride(std::nullopt);
    }
    EnterContext context;
    std::unique_ptr<QWidget> window;
};

TEST_P(NextEnter, AfterATapEnterDoesTheMainActionWhereTheRingShows) {
    const EnterRow& row = GetParam();
    const std::string where = std::string(row.screen) + " (" + row.state + ")";
    window = std::make_unique<QWidget>();
    // The window takes the active theme's palette and style sheet, so pages look as they do in the
    // app.
    const AppTheme look = AppTheme::fromCosmetic(context.services.cosmetics.activeTheme());
    window->setPalette(look.palette());
    window->setStyleSheet(look.styleSheet());
    window->resize(480, 800);
    // The navigator has a blank root, so a pushed page brings its depth to 2.
    context.nav = new Navigator(Scheduler::system(), window.get());
    context.nav->setGeometry(0, 0, 480, 800);
    context.nav->setRoot(new QWidget());
    window->show();
    window->activateWindow();
    // Focus and key events reach only an active window, so the test stops here if activation
    // fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), test::kHangMs));
    QWidget* page = row.make(context);
    (void)context.nav->push(page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.nav->depth() == 2; }, test::kHangMs)) << where;
    QApplication::processEvents();
    if (row.reach) {
        ASSERT_TRUE(row.reach(context, page)) << where << " not reached";
    }
    QApplication::processEvents();

    QWidget* spot = blankSpot(page);
    // The blank spot is clicked first, as a user clicks into a page before using the keyboard.
    QTest::mouseClick(spot, Qt::LeftButton, Qt::NoModifier, spot->rect().center());
    QApplication::processEvents();
    QWidget* main = row.main(page);
    ASSERT_NE(main, nullptr) << where << ": no main action shown";
    QWidget* focused = QApplication::focusWidget();
    EXPECT_EQ(focused, main) << where << ": the focus is on "
                             << (focused ? focused->metaObject()->className() : "nothing") << " '"
                             << (focused ? focused->accessibleName().toStdString() : "") << "'";
    // If nothing has focus, Enter goes to the window, so the done check still runs and reports its
    // own failure.
    QTest::keyClick(focused ? focused : window.get(), Qt::Key_Return);
    QApplication::processEvents();
    // The done check is polled for up to kHangMs, because some actions finish after an event
    // round-trip.
    EXPECT_TRUE(QTest::qWaitFor([&] { return row.done(context, page); }, test::kHangMs))
        << where << ": Enter did not do the main action";
}

// Each row is run as its own test, named from its screen and state through testName.
INSTANTIATE_TEST_SUITE_P(EveryScreen, NextEnter, ::testing::ValuesIn(enterRows()),
                         [](const ::testing::TestParamInfo<EnterRow>& info) {
                             return test::testName(std::string(info.param.screen) + "_" +
                                                   info.param.state);
                         });

}  // namespace
}  // namespace vaylo
