// Keyboard focus on the real screens: Tab goes through each screen in reading order, Space and
// Enter never move the focus by themselves, Escape from a tool gives the focus back to its card,
// and a session driven by the mouse alone never shows the focus ring.
#include "app/live_home_actions.h"
#include "app/platform/app_platform.h"
#include "app/screens/adventure/adventure_guestbook_service.h"
#include "app/screens/adventure/adventure_guestbook_sheet.h"
#include "app/screens/duel/duel_winner_view.h"
#include "app/screens/games/rozar_izide/match_cache_screen.h"
#include "app/screens/home/home_card.h"
#include "app/screens/home/home_screen.h"
#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/services/share_card_service.h"
#include "app/shell/app_theme.h"
#include "app/vaylo_app.h"
#include "tests/shell/tool_services.h"
#include "tests/support/press_guards.h"
#include "tests/support/wait.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/base/scheduler.h"
#include "toolkit/ui/focus_ring.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace vaylo {
namespace {

// Builds the label used in failure messages and name checks: class name plus accessible name,
// falling back to a button's text, e.g. "QToolButton '1 star'".
std::string nameOf(const QWidget* w) {
    if (!w)
        return "(none)";
    QString name = w->accessibleName();
    if (name.isEmpty())
        if (auto* b = qobject_cast<const QAbstractButton*>(w))
            name = b->text();
    return (w->metaObject()->className() + QStringLiteral(" '") + name + QLatin1Char('\''))
        .toStdString();
}

// Maps the widget's origin into the route's coordinates so widgets under different parents can be
// compared by position.
QRect rectIn(const QWidget* w, const QWidget* route) {
    return QRect(w->mapTo(route, QPoint(0, 0)), w->size());
}

// True when `b` reads before `a`: it lies wholly above `a`, or beside it on the same line
// (their heights overlap by half the smaller one) and wholly to its left.
bool readsBefore(const QRect& b, const QRect& a) {
    // The +2 tolerates a one-pixel overlap: with a.top at 100, b ending at 101 still counts as
    // above.
    if (b.bottom() < a.top() + 2)
        return true;
    // Example: a spans 100 to 139 (height 40), b spans 110 to 129 (height 20); overlap is 19, and
    // 38 is at least 20, so they share a line.
    const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    const bool sameLine = overlap * 2 >= std::min(a.height(), b.height());
    // Same one-pixel tolerance horizontally; two widgets that overlap more than that on a shared
    // line read in neither order.
    return sameLine && b.right() < a.left() + 2;
}

// The Tab stops of the top route, from its first one round to it again.
std::vector<QWidget*> tabStops(Navigator* nav, QWidget* first) {
    // Walks the Tab chain from `first`, recording each focused widget until focus comes back to
    // the first stop.
    std::vector<QWidget*> stops;
    first->setFocus(Qt::OtherFocusReason);
    // Focus changes are applied through the event loop, so events are flushed before focusWidget
    // is read.
    QApplication::processEvents();
    QWidget* at = QApplication::focusWidget();
    // The 200 cap ends the walk if the chain never returns to its start.
    while (at && stops.size() < 200) {
        stops.push_back(at);
        QTest::keyClick(at, Qt::Key_Tab);
        QApplication::processEvents();
        at = QApplication::focusWidget();
        if (at == stops.front())
            break;
        // Tab must stay inside the top route and never reach widgets of a page below it.
        EXPECT_TRUE(nav->currentRoute()->isAncestorOf(at)) << nameOf(at);
    }
    // The round starts at the stop that reads first: none reads before it.
    QWidget* route = nav->currentRoute();
    // Picks the stop that no other stop reads before; if layouts leave no such stop, the recorded
    // order is kept.
    const auto top = std::find_if(stops.begin(), stops.end(), [&](QWidget* a) {
        return std::none_of(stops.begin(), stops.end(), [&](QWidget* b) {
            return readsBefore(rectIn(b, route), rectIn(a, route));
        });
    });
    if (top == stops.end())
        return stops;
    // Rotating keeps the Tab cycle order intact and only moves its starting point.
    std::rotate(stops.begin(), top, stops.end());
    return stops;
}

// Every Tab stop after another reads after it.
void expectReadingOrder(const std::vector<QWidget*>& stops, QWidget* route, const char* screen) {
    // Checks every pair, not just neighbours, so a stop that reads before any earlier stop fails.
    for (std::size_t i = 0; i < stops.size(); ++i) {
        for (std::size_t j = i + 1; j < stops.size(); ++j) {
            EXPECT_FALSE(readsBefore(rectIn(stops[j], route), rectIn(stops[i], route)))
                << screen << ": Tab reaches " << nameOf(stops[j]) << " after " << nameOf(stops[i]);
        }
    }
}

class FocusOrder : public ::testing::Test {
protected:
    // Reduced motion is forced on here and put back to no override in TearDown.
    void SetUp() override {
        setReducedMotionOverride(true);
        window = std::make_unique<QWidget>();
        // The window gets the active cosmetic theme's palette and style sheet, matching how
        // screens are drawn in the app.
        const AppTheme look = AppTheme::fromCosmetic(services.cosmetics.activeTheme());
        window->setPalette(look.palette());
        window->setStyleSheet(look.styleSheet());
        window->resize(400, 700);
        // The navigator fills the 400 by 700 window and starts from an empty root page.
        nav = new Navigator(Scheduler::system(), window.get());
        nav->setGeometry(0, 0, 400, 700);
        nav->setRoot(new QWidget());
        window->show();
        window->activateWindow();
        // Keyboard focus needs an active window, so the tests stop here if it never activates.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), test::kHangMs));
    }
    void TearDown() override {
        // Destroying the window also destroys the navigator and pushed pages; the event flush then
        // runs any deferred work before the override is cleared.
        window.reset();
        QApplication::processEvents();
        setReducedMotionOverride(std::nullopt);
    }
    QWidget* open(QWidget* page) {
        // The push is started and its task kept only until open returns; the event flush lets the
        // page show before tests look for its widgets.
        auto task = nav->push(page);
        QApplication::processEvents();
        return page;
    }

    test::ToolServices services;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
};

TEST_F(FocusOrder, TheGuestbookGoesNameNoteStarsThenSave) {
    AdventureGuestbookService guestbook(&services.store);
    auto* sheet = open(new AdventureGuestbookSheet(
        guestbook, QStringLiteral("p1"), QStringLiteral("Corner Bakery"),
        services.cosmetics.activeTheme(), services.shares));
    sheet->resize(400, 700);
    QApplication::processEvents();
    QWidget* name =
        static_cast<QWidget*>(static_cast<AdventureGuestbookSheet*>(sheet)->nameField());
    // The walk starts at the name field, so after rotation name and note come first.
    const std::vector<QWidget*> stops = tabStops(nav, name);
    std::vector<std::string> names;
    for (QWidget* stop : stops)
        names.push_back(nameOf(stop));
    // Eight stops are needed for the indexes below: stops 2 to 6 are the five star buttons and 7
    // is SAVE.
    ASSERT_GE(stops.size(), 8u) << testing::PrintToString(names);
    EXPECT_EQ(names[2], "QToolButton '1 star'");
    EXPECT_EQ(names[6], "QToolButton '5 stars'");
    EXPECT_EQ(names[7], "QPushButton 'SAVE'");
    expectReadingOrder(stops, sheet, "guestbook");
}

TEST_F(FocusOrder, RozarIzideGoesThroughTheCardsThenNewCacheAndSpaceKeepsTheFocus) {
    auto* screen = new MatchCacheScreen(services.app, 7);
    open(screen);
    // The cards, in deck order: face down, each a button named so.
    std::vector<QWidget*> cards;
    // Collected in child order and kept only if named as hidden cards.
    for (auto* b : screen->findChildren<QAbstractButton*>())
        if (b->accessibleName() == QStringLiteral("Hidden match card"))
            cards.push_back(b);
    ASSERT_EQ(cards.size(), 12u);
    std::vector<QWidget*> stops = tabStops(nav, cards.front());
    expectReadingOrder(stops, screen, "Rozar Izide");
    // The cards one after another, then NEW CACHE.
    const auto at = std::find(stops.begin(), stops.end(), cards.front());
    ASSERT_NE(at, stops.end());
    const std::size_t i = std::size_t(at - stops.begin());
    // Room is needed for all twelve cards plus the NEW CACHE button after them.
    ASSERT_GE(stops.size(), i + 13);
    for (std::size_t k = 0; k < 12; ++k)
        EXPECT_EQ(stops[i + k], cards[k]) << k;
    EXPECT_NE(nameOf(stops[i + 12]).find("NEW CACHE"), std::string::npos) << nameOf(stops[i + 12]);

    // Space turns the focused card and leaves the focus on it; Tab then goes to the next card.
    cards[0]->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(cards[0], Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), cards[0]);
    // The focus ring follows the card, so the flip must not clear or move the keyboard highlight.
    EXPECT_EQ(nav->focusRing()->target(), cards[0]);
    QTest::keyClick(cards[0], Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), cards[1]);
    QTest::keyClick(cards[1], Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), cards[1]);
    // Space flipped the first card and Return the second, so two cards are face up.
    EXPECT_EQ(screen->board().faceUp().size(), 2u);
}

TEST_F(FocusOrder, TheDuelWinnerHasNoStopWithoutAFocusAndEnterPlaysAgain) {
    int again = 0;
    DuelResult result{
        QStringLiteral("Ada"), QStringLiteral("Ada"), QStringLiteral("Bo"), true, 7, 12.5};
    // The first callback counts play-again presses; the second does nothing.
    auto* view = new DuelWinnerView(
        result, QStringLiteral("Classic"), services.shares, Clock::system(), [&] { ++again; },
        [] {}, false);
    open(view);
    const std::vector<QWidget*> stops = tabStops(nav, view->playAgainButton());
    expectReadingOrder(stops, view, "duel winner");
    for (QWidget* stop : stops) {
        // Only buttons may be Tab stops on this view; any other widget type taking focus fails
        // here.
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(stop)) << nameOf(stop) << " is a Tab stop";
        // A Tab press first marks the keyboard as in use, and focus is then put back on the stop
        // to check the ring lands on it.
        QTest::keyClick(stop, Qt::Key_Tab);  // keyboard in use
        stop->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(nav->focusRing()->target(), stop) << nameOf(stop);
    }
    view->playAgainButton()->setFocus(Qt::OtherFocusReason);
    // Return is sent only after test::waitForPressGuards succeeds on the view, so the press
    // counts.
    ASSERT_TRUE(test::waitForPressGuards(*view));
    QTest::keyClick(view->playAgainButton(), Qt::Key_Return);
    EXPECT_EQ(again, 1);
}

TEST_F(FocusOrder, TheBracketSetupReadsInOrder) {
    QWidget* bracket = open(services.actions.makeToolScreen(HomeTool::bracket));
    // Starts from the first visible button that takes Tab focus; tabStops rotates the chain, so
    // the start chosen does not affect the order check.
    QWidget* first = nullptr;
    for (auto* b : bracket->findChildren<QAbstractButton*>())
        if (b->isVisible() && (b->focusPolicy() & Qt::TabFocus) && !first)
            first = b;
    ASSERT_NE(first, nullptr);
    expectReadingOrder(tabStops(nav, first), bracket, "bracket setup");
}

// The whole app: the hub's cards in reading order, a tool opened from a card by the keyboard
// gives the focus back to that card on Escape, and the mouse alone never shows the ring.
class AppFocus : public ::testing::Test {
protected:
    // Stands in as the platform runtime: initialize succeeds and no account is stored.
    class NoAccountRuntime : public AppPlatformRuntime {
    public:
        QCoro::Task<bool> initialize() override { co_return true; }
        bool hasStoredAccount() const override { return false; }
        void clearBoundSession() override {}
    };
    void SetUp() override {
        setReducedMotionOverride(true);
        // Installed as the global instance for the app's lifetime and cleared in TearDown only
        // after the app is destroyed.
        AppPlatformRuntime::setInstance(&runtime);
        actions = makeHomeActions(services.app);
        app = std::make_unique<VayloApp>(services.cosmetics, services.app.scheduler, actions);
        app->resize(900, 700);
        app->show();
        app->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app.get(), test::kHangMs));
    }
    void TearDown() override {
        app.reset();
        QApplication::processEvents();
        AppPlatformRuntime::setInstance(nullptr);
        setReducedMotionOverride(std::nullopt);
    }
    NoAccountRuntime runtime;
    test::ToolServices services;
    HomeActions actions;
    std::unique_ptr<VayloApp> app;
};

TEST_F(AppFocus, EscapeFromAToolGivesTheFocusBackToItsCard) {
    Navigator* nav = app->navigator();
    const auto& cards = app->home()->cards();
    // Walks the hub from its first card and checks the cards follow reading order.
    expectReadingOrder(tabStops(nav, cards.front()), app->home(), "home");
    // Cards 1 and 6 are opened by Return; depth 2 means their tool sits above the home page.
    for (std::size_t i : {std::size_t(1), std::size_t(6)}) {
        HomeCardView* card = cards[i];
        card->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(card, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return nav->depth() == 2; }, test::kHangMs)) << i;
        // Escape goes to the focused widget, or to the navigator when nothing has focus, so the
        // key is always delivered.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : nav,
                        Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return nav->depth() == 1; }, test::kHangMs)) << i;
        QApplication::processEvents();
        // After the pop, focus and the ring both return to the card that opened the tool.
        EXPECT_EQ(QApplication::focusWidget(), card) << i;
        EXPECT_EQ(nav->focusRing()->target(), card) << i;
    }
}

TEST_F(AppFocus, AMouseOnlySessionShowsNoRing) {
    Navigator* nav = app->navigator();
    FocusRing* ring = nav->focusRing();
    for (HomeCardView* card : {app->home()->cards()[1], app->home()->cards()[6]}) {
        // Clicking with the mouse must open the tool without ever giving the ring a target.
        QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, card->rect().center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return nav->depth() == 2; }, test::kHangMs));
        QApplication::processEvents();
        EXPECT_EQ(ring->target(), nullptr) << nameOf(QApplication::focusWidget());
        // The tool's first action, clicked: still no ring.
        QWidget* tool = nav->currentRoute();
        // Only the first visible, enabled push button is clicked, then the loop stops.
        for (auto* b : tool->findChildren<QPushButton*>()) {
            if (!b->isVisible() || !b->isEnabled())
                continue;
            QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
            QApplication::processEvents();
            EXPECT_EQ(ring->target(), nullptr) << nameOf(b);
            break;
        }
        // A click may push further routes, so those are popped before the tool itself, returning
        // the navigator to depth 1.
        while (nav->depth() > 2)
            nav->pop();
        nav->pop();
        QApplication::processEvents();
        EXPECT_EQ(ring->target(), nullptr);
    }
}

}  // namespace
}  // namespace vaylo
