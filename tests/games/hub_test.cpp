/*
 * Checks the hub screen that lists the four time-waster games. One test checks the rule that picks
 * one or two columns from the body size. HubWindow builds a window with a navigator rooted at the
 * hub, whose factory counts how often the first game opens and leaves the other games without a
 * screen. The tests use it for tile content and scrolling, opening and popping a game, cancelling
 * a press by sliding off, and the hover hit region. The last test builds the hub through the app's
 * home actions and opens every game.
 */
#include "app/live_home_actions.h"
#include "app/screens/games/time_wasters_screen.h"
#include "games_fixture.h"
#include "tests/support/manual_frames.h"
#include "tests/support/settle.h"
#include "tests/support/wait.h"
#include "toolkit/ui/navigator.h"

#include <QHoverEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace vaylo {
namespace {

TEST(TimeWastersHub, ColumnsFollowTheBodyShape) {
    struct Case {
        QSizeF body;
        int columns;
        int rowHeight;
    };
    // Worked edge: 719 × 576 gives 1.25 × 576 = 720, and 719 is neither ≥ 720 nor > 720, so it
    // gets one column.
    const std::vector<Case> cases = {
        {{720, 2000}, 2, 122},                        // 720 wide is wide whatever the height
        {{700, 500}, 2, 122},                         // 700 > 1.25 x 500
        {{700, 600}, 1, 118},  {{625, 500}, 1, 118},  // exactly 1.25 x 500 is not wider
        {{719, 576}, 1, 118},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.width());
        const WasteGridLayout layout = wasteGridLayoutFor(c.body);
        EXPECT_EQ(layout.columns, c.columns);
        EXPECT_EQ(layout.rowHeight, c.rowHeight);
    }
}

// fixture is declared first, so it is built before the window and destroyed after it and
// everything under it. The navigator is a child of the window, and hub is set in the body once the
// factories exist.
struct HubWindow {
    HubWindow()
        : window(std::make_unique<QWidget>()),
          navigator(new Navigator(Scheduler::system(), window.get())) {
        window->resize(520, 620);
        navigator->setGeometry(0, 0, 520, 620);
        GameFactories factories;
        // Only the first game gets a factory; each call bumps opened and returns a page named
        // "game" so the test can tell it is the current route.
        factories.gridlet = [this]() -> QWidget* {
            ++opened;
            auto* page = new QWidget();
            page->setObjectName(QStringLiteral("game"));
            return page;
        };
        hub = new TimeWastersScreen(fixture.services, std::move(factories));
        navigator->setRoot(hub);
        window->show();
        // Layout and show must settle before the tests read columns, the scroll range or tile
        // geometry.
        test::GameFixture::settle();
    }

    test::GameFixture fixture;
    std::unique_ptr<QWidget> window;
    Navigator* navigator;
    TimeWastersScreen* hub;
    int opened = 0;
};

TEST(TimeWastersHub, TilesOpenTheirGamesAndTheHubStaysAsItWas) {
    HubWindow w;
    const auto& tiles = w.hub->tiles();
    ASSERT_EQ(tiles.size(), 4u);
    const QStringList titles = {"Gridlet", "Dazod Avuzod", "Rizoz Azaz", "Rozar Izide"};
    for (std::size_t i = 0; i < tiles.size(); ++i)
        EXPECT_EQ(tiles[i]->spec().title, titles[int(i)]);
    EXPECT_EQ(tiles[2]->spec().emoji, QString::fromUtf8("\U0001F5DD\uFE0F"));
    EXPECT_EQ(tiles[3]->spec().first, QColor(0xFF9C27B0));
    EXPECT_EQ(tiles[3]->spec().last, QColor(0xFFAD1457));
    EXPECT_EQ(w.hub->columns(), 1);  // 520 wide, taller than wide

    // Narrow: one column, the last tile lies below the fold and is reached by scrolling.
    QScrollArea* scroll = w.hub->scrollArea();
    // At 520 × 620 the single column does not fit, so the scroll bar has a positive range.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    scroll->ensureWidgetVisible(tiles[3]);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    // Back to the top so that tiles[0] is on screen for the click.
    scroll->verticalScrollBar()->setValue(0);

    QTest::mouseClick(tiles[0], Qt::LeftButton, {}, tiles[0]->rect().center());
    // The push is not checked at once: the test waits up to kHangMs for the game page to become
    // the second route.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.navigator->depth() == 2; }, test::kHangMs));
    EXPECT_EQ(w.opened, 1);
    EXPECT_EQ(w.navigator->currentRoute()->objectName(), QStringLiteral("game"));
    w.navigator->pop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.navigator->depth() == 1; }, test::kHangMs));
    // Popping back leaves no tile drawn as pressed from the click that opened the game.
    for (WasteTile* tile : tiles)
        EXPECT_FALSE(tile->isPressedState());

    // A game without a screen yet (empty factory) opens nothing.
    QTest::mouseClick(tiles[2], Qt::LeftButton, {}, tiles[2]->rect().center());
    // Settle first, so a push started by the click would have shown up in depth.
    test::GameFixture::settle();
    EXPECT_EQ(w.navigator->depth(), 1);
}

TEST(TimeWastersHub, PressingAndSlidingOffReturnsTheTileWithoutOpening) {
    // ManualFrames is created before the window, so the press animation only moves when
    // frames.advance is called.
    test::ManualFrames frames;
    HubWindow w;
    WasteTile* tile = w.hub->tiles()[0];
    QTest::mousePress(tile, Qt::LeftButton, {}, tile->rect().center());
    EXPECT_TRUE(tile->isPressedState());
    // 200 ms of frames lets the scale reach kPressedScale.
    frames.advance(std::chrono::milliseconds(200));
    EXPECT_NEAR(tile->currentScale(), WasteTile::kPressedScale, 1e-6);
    // A move to (-30, -30), outside the tile, with the left button still held, drops the pressed
    // state before any release.
    QMouseEvent move(QEvent::MouseMove, QPointF(-30, -30), tile->mapToGlobal(QPointF(-30, -30)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tile, &move);
    EXPECT_FALSE(tile->isPressedState());
    // The release also lands outside, so it opens nothing and the next 200 ms bring the scale back
    // to 1.
    QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(-30, -30));
    frames.advance(std::chrono::milliseconds(200));
    ASSERT_TRUE(test::waitForLayout(*w.window));  // a page it opened would be on the way
    EXPECT_NEAR(tile->currentScale(), 1.0, 1e-6);
    EXPECT_EQ(w.opened, 0);
    EXPECT_EQ(w.navigator->depth(), 1);
}

TEST(TimeWastersHub, ATileLooksHoveredOnlyWhileThePointerIsOnItsCard) {
    HubWindow w;
    WasteTile* tile = w.hub->tiles()[0];
    // Sends a hover event of the given type straight to the tile at a point in its own
    // coordinates.
    const auto hover = [tile](QEvent::Type type, QPoint at) {
        QHoverEvent event(type, QPointF(at), tile->mapToGlobal(QPointF(at)), QPointF(at));
        QCoreApplication::sendEvent(tile, &event);
    };
    // Reference image of the tile at rest; the hovered image must differ from it and the
    // un-hovered one must equal it again.
    const QImage rest = tile->grab().toImage();

    // The shadow margin around the card is not the card.
    hover(QEvent::HoverEnter, QPoint(2, 2));
    // (2, 2) lies outside contentsRect, in the margin drawn around the card.
    EXPECT_FALSE(tile->isHoveredState());
    hover(QEvent::HoverMove, tile->contentsRect().center());
    EXPECT_TRUE(tile->isHoveredState());
    EXPECT_NE(tile->grab().toImage(), rest);

    // Leaving must restore the exact rest image, not just clear the flag.
    hover(QEvent::HoverLeave, QPoint(-5, -5));
    EXPECT_FALSE(tile->isHoveredState());
    EXPECT_EQ(tile->grab().toImage(), rest);
}
}  // namespace
}  // namespace vaylo

namespace vaylo {
namespace {

// The app's own wiring: the Time Wasters card builds the hub, whose tiles open the four games.
TEST(TimeWastersHub, TheAppOpensTheHubAndItsGames) {
    test::GameFixture fixture;
    // The real home actions, wired to the fixture's system time, must offer a tool-screen maker
    // for the time-wasters card to use.
    HomeActions actions = makeHomeActions(fixture.onSystemTime());
    ASSERT_TRUE(actions.makeToolScreen);

    auto window = std::make_unique<QWidget>();
    window->resize(900, 760);
    auto* navigator = new Navigator(Scheduler::system(), window.get());
    navigator->setGeometry(0, 0, 900, 760);
    // qobject_cast gives null if the maker returns some other screen, which the next assertion
    // catches.
    auto* hub = qobject_cast<TimeWastersScreen*>(actions.makeToolScreen(HomeTool::timeWasters));
    ASSERT_NE(hub, nullptr);
    navigator->setRoot(hub);
    window->show();
    test::GameFixture::settle();

    const std::vector<const char*> pages = {"Gridlet", "Dazod Avuzod", "Rizoz Azaz", "Rozar Izide"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        hub->tiles()[static_cast<std::size_t>(i)]->click();
        test::GameFixture::settle();
        if (!pages[static_cast<std::size_t>(i)]) {
            EXPECT_EQ(navigator->depth(), 1);
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return navigator->depth() == 2; }, test::kHangMs));
        // Each game page names itself by its accessible name, which must equal the tile's title.
        EXPECT_EQ(navigator->currentRoute()->accessibleName(),
                  QString(pages[static_cast<std::size_t>(i)]));
        // Escape goes back like the back button.
        QTest::keyClick(navigator->currentRoute(), Qt::Key_Escape);
        // The loop needs depth back at 1 before the next tile is clicked.
        ASSERT_TRUE(QTest::qWaitFor([&] { return navigator->depth() == 1; }, test::kHangMs));
    }
    // The window, and with it the navigator and hub, goes before the fixture; the settle lets
    // events from that teardown run while the fixture still exists.
    window.reset();
    test::GameFixture::settle();
}

}  // namespace
}  // namespace vaylo
