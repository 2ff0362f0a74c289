// The dice roller over its real 3D stage on a display: thrown by the mouse on the table, then
// driven from the keyboard as a user does.
#include "app/game/dice_environment.h"
#include "app/screens/dice/dice_roll_screen.h"
#include "app/services/analytics_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/widgets/juice_button.h"
#include "scene3d/view_host.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/frames.h"
#include "tests/support/test_app_services.h"
#include "tests/support/wait.h"
#include "toolkit/base/memory_preferences_store.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vaylo {
namespace {

std::string describeFocus() {
    QWidget* w = QApplication::focusWidget();
    if (!w)
        return "no focus";
    return std::string(w->metaObject()->className()) + " '" + w->objectName().toStdString() + "'";
}

// A tap and a flick on the real stage's table; each throws, and once the dice rest the roll
// button has the focus, Enter or Space throws again, and Escape goes back.
TEST(DiceRollKeyboardGl, AfterATapOrAFlickOnTheRealTableTheKeysDriveTheScreen) {
    if (!scene3d::ViewHost::glAvailable())
        GTEST_SKIP() << "no OpenGL here";
    test::TestAppServices doubles;
    test::NavigatorWindow nav;
    nav.window->resize(1280, 720);
    nav.navigator->setGeometry(0, 0, 1280, 720);
    nav.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(nav.window.get(), test::kHangMs));

    DiceRollRequest request;
    request.mode = DiceGameMode::custom;
    request.spec = DiceSpec::twoD6();
    request.environment = &diceEnvironmentById("table");
    QPointer<DiceRollScreen> screen = new DiceRollScreen(doubles.onSystemTime(), request);
    (void)nav.navigator->push(screen);
    ASSERT_TRUE(nav.waitForDepth(2));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* host = screen->findChild<scene3d::ViewHost*>();
            return host && host->isReady() && host->framesDrawn() >= 2 &&
                   screen->session().stageReady();
        },
        test::kHangMs));
    ASSERT_TRUE(screen->findChild<scene3d::ViewHost*>()->hasRenderer());
    auto* roll = screen->findChild<JuiceButton*>("dice_roll_button");
    ASSERT_NE(roll, nullptr);

    // What a click at the table's centre lands on: the deepest widget there, as the window
    // system delivers it.
    QWidget* scene = screen->findChild<QWidget*>("dice_scene");
    ASSERT_NE(scene, nullptr);
    const QPoint inWindow = scene->mapTo(nav.window.get(), scene->rect().center());
    QWidget* target = nav.window->childAt(inWindow);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(screen->stage()->isAncestorOf(target)) << target->metaObject()->className();
    const QPoint centre = target->mapFrom(nav.window.get(), inWindow);

    const auto tap = [&] { QTest::mouseClick(target, Qt::LeftButton, {}, centre); };
    // A move each drawn frame, as a hand drags the held dice.
    const scene3d::ViewHost& host = *screen->findChild<scene3d::ViewHost*>();
    const auto flick = [&] {
        QTest::mousePress(target, Qt::LeftButton, {}, centre);
        for (int i = 1; i <= 6; ++i) {
            test::waitForPicture(host);
            QTest::mouseMove(target, QPoint(centre.x() + 4 * i, centre.y() - 30 * i));
        }
        QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(centre.x() + 24, centre.y() - 180));
    };
    const auto throws = [&] { return screen->session().rolling(); };
    const auto rests = [&] {
        return screen->session().hasResult() && screen->session().canThrow();
    };

    int round = 0;
    for (const auto& input : {std::function<void()>(tap), std::function<void()>(flick)}) {
        SCOPED_TRACE(round == 0 ? "tap" : "flick");
        input();
        ASSERT_TRUE(QTest::qWaitFor(throws, test::kHangMs));
        ASSERT_TRUE(QTest::qWaitFor(rests, test::kHangMs));
        EXPECT_EQ(QApplication::focusWidget(), roll) << describeFocus();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), round == 0 ? Qt::Key_Return : Qt::Key_Space);
        EXPECT_TRUE(QTest::qWaitFor(throws, test::kHangMs)) << "the key did not throw";
        ASSERT_TRUE(QTest::qWaitFor(rests, test::kHangMs));
        ++round;
    }
    // After a last click on the table, Escape leaves the screen.
    tap();
    ASSERT_TRUE(QTest::qWaitFor(throws, test::kHangMs));
    ASSERT_TRUE(QTest::qWaitFor(rests, test::kHangMs));
    ASSERT_NE(QApplication::focusWidget(), nullptr) << describeFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(nav.waitForDepth(1)) << "Escape did not go back; focus on " << describeFocus();
    while (nav.navigator->pop()) {
    }
    EXPECT_TRUE(test::waitUntil([&] { return screen.isNull(); })) << "the screen was not released";
}

}  // namespace
}  // namespace vaylo
