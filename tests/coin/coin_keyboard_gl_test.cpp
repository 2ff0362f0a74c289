// The coin screen over its real 3D room, flipped from the keyboard as a user does.
#include "app/screens/coin/coin_flip_screen.h"
#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/widgets/coin3d/coin3d_stage.h"
#include "app/widgets/juice_button.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/test_app_services.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vaylo {
namespace {

TEST(CoinKeyboardGl, SpaceOnArrivalFlipsTheRealCoinAndStoresTheShownSide) {
    if (!scene3d::ViewHost::glAvailable())
        GTEST_SKIP() << "no OpenGL here";
    test::TestAppServices doubles;

    test::NavigatorWindow nav;
    nav.window->resize(480, 640);
    nav.navigator->setGeometry(0, 0, 480, 640);
    // Opened from a focused card, as from the home page.
    auto* card = new QPushButton(QStringLiteral("Coin Flip"), nav.root);
    card->show();
    nav.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(nav.window.get()));
    card->setFocus(Qt::TabFocusReason);

    CoinFlipScreenSettings settings;
    settings.makeStage = [](Coin3dController& controller, QWidget* parent) -> QWidget* {
        return new Coin3dStage(
            &controller, QColor(0xFFFFC857), QColor(0xFF9AA3B5), {}, false, parent,
            {.wantRenderer = true,
             .modelPath = QStringLiteral(VAYLO_SOURCE_ASSETS "/coin3d/vaylo_coin_room_v14.glb")});
    };
    QPointer<CoinFlipScreen> screen = new CoinFlipScreen(doubles.services, std::move(settings));
    auto route = nav.navigator->push(screen);
    auto* stage = screen->findChild<Coin3dStage*>();
    ASSERT_NE(stage, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->isReady() || stage->setupFailed(); }, 30000));
    ASSERT_TRUE(stage->isReady());
    ASSERT_TRUE(stage->host()->hasRenderer());

    // No click and no Tab first: the room has the focus and Space flips the real coin.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused, screen->coinArea());
    QTest::keyClick(focused, Qt::Key_Space);
    EXPECT_TRUE(screen->isFlipping());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->hasResult(); }, 30000));
    const QString shown = screen->resultLabel();
    EXPECT_TRUE(shown == "HEADS" || shown == "TAILS") << shown.toStdString();

    std::vector<HistoryService::Entry> stored;
    bool read = false;
    auto reading = [&]() -> QCoro::Task<> {
        stored = co_await doubles.history.getEntries();
        read = true;
    };
    auto task = reading();
    ASSERT_TRUE(QTest::qWaitFor([&] { return read; }, 5000));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["type"], "coin");
    EXPECT_EQ(QString::fromStdString(stored[0]["result"].get<std::string>()), shown);

    // The result hands the focus to Flip Again, its main action: the next Space presses it and
    // brings the coin back; the room takes the focus and Return flips the real coin once more.
    JuiceButton* flipAgain = nullptr;
    for (auto* button : screen->findChildren<JuiceButton*>())
        if (button->accessibleName() == "Flip Again")
            flipAgain = button;
    ASSERT_NE(flipAgain, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return flipAgain->isEnabled(); }, 5000));
    EXPECT_EQ(QApplication::focusWidget(), flipAgain);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(screen->coinArea()->hasFocus());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->controller().isReady(); }, 10000));
    QTest::keyClick(screen->coinArea(), Qt::Key_Return);
    EXPECT_TRUE(screen->isFlipping());
    while (nav.navigator->pop()) {
    }
    QTest::qWait(50);
}

// After a tap on the real room (the focus last on Back, as after a Tab), the result hands the
// focus to Flip Again: Enter presses it, the room takes the focus back, and Escape leaves.
TEST(CoinKeyboardGl, AfterATapOnTheRealRoomTheKeysDriveTheScreen) {
    if (!scene3d::ViewHost::glAvailable())
        GTEST_SKIP() << "no OpenGL here";
    test::TestAppServices doubles;

    test::NavigatorWindow nav;
    nav.window->resize(480, 640);
    nav.navigator->setGeometry(0, 0, 480, 640);
    nav.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(nav.window.get()));

    CoinFlipScreenSettings settings;
    settings.makeStage = [](Coin3dController& controller, QWidget* parent) -> QWidget* {
        return new Coin3dStage(
            &controller, QColor(0xFFFFC857), QColor(0xFF9AA3B5), {}, false, parent,
            {.wantRenderer = true,
             .modelPath = QStringLiteral(VAYLO_SOURCE_ASSETS "/coin3d/vaylo_coin_room_v14.glb")});
    };
    QPointer<CoinFlipScreen> screen =
        new CoinFlipScreen(doubles.onSystemTime(), std::move(settings));
    (void)nav.navigator->push(screen);
    ASSERT_TRUE(nav.waitForDepth(2));
    auto* stage = screen->findChild<Coin3dStage*>();
    ASSERT_NE(stage, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->isReady() || stage->setupFailed(); }, 30000));
    ASSERT_TRUE(stage->isReady());
    ASSERT_TRUE(stage->host()->hasRenderer());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->controller().isReady(); }, 10000));
    JuiceButton* flipAgain = nullptr;
    for (auto* button : screen->findChildren<JuiceButton*>())
        if (button->accessibleName() == "Flip Again")
            flipAgain = button;
    ASSERT_NE(flipAgain, nullptr);

    // The deepest widget over the coin, as the window system delivers a click there.
    const QPoint inWindow = screen->mapTo(nav.window.get(), screen->rect().center());
    QWidget* target = nav.window->childAt(inWindow);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(screen->isAncestorOf(target)) << target->metaObject()->className();
    const QPoint centre = target->mapFrom(nav.window.get(), inWindow);
    const auto focusName = [] {
        QWidget* w = QApplication::focusWidget();
        return w ? std::string(w->metaObject()->className()) + " '" +
                       w->accessibleName().toStdString() + "'"
                 : std::string("no focus");
    };

    // Tab first: the focus is on Back when the mouse comes.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::mouseClick(target, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isFlipping(); }, 5000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return screen->hasResult() && flipAgain->isEnabled(); }, 30000));
    EXPECT_EQ(QApplication::focusWidget(), flipAgain) << focusName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(screen->hasResult()) << "Enter did not press Flip Again";
    EXPECT_TRUE(screen->coinArea()->hasFocus()) << focusName();

    // A tap once more, then Escape goes back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->controller().isReady(); }, 10000));
    QTest::mouseClick(target, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return screen->hasResult() && flipAgain->isEnabled(); }, 30000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(nav.waitForDepth(1)) << "Escape did not go back; focus on " << focusName();
    while (nav.navigator->pop()) {
    }
    QTest::qWait(50);
}

}  // namespace
}  // namespace vaylo
