// The coin screen over its real 3D room, flipped from the keyboard as a user does.
#include "app/screens/coin/coin_flip_screen.h"
#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/tactile/fixed_step_driver.h"
#include "app/widgets/coin3d/coin3d_stage.h"
#include "app/widgets/juice_button.h"
#include "app/widgets/juicy_result_text.h"
#include "app/widgets/stage_hint.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/settle.h"
#include "tests/support/test_app_services.h"
#include "tests/support/wait.h"
#include "toolkit/base/scheduler.h"
#include "toolkit/ui/reduced_motion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace vaylo {
namespace {

// The real coin room, read from the source tree.
QWidget* realRoom(Coin3dController& controller, QWidget* parent) {
    return new Coin3dStage(
        &controller, QColor(0xFFFFC857), QColor(0xFF9AA3B5), {}, reducedMotion(),
        Scheduler::system(), parent,
        {.wantRenderer = true,
         .modelPath = QStringLiteral(VAYLO_SOURCE_ASSETS "/coin3d/vaylo_coin_room_v14.glb")});
}

// A navigator window of `size`, active, with the coin screen pushed over its real room, the room
// set up and drawing.
struct RealCoinScreen {
    test::NavigatorWindow nav;
    QPointer<CoinFlipScreen> screen;
    Coin3dStage* stage = nullptr;
};

void openOverTheRealRoom(RealCoinScreen& out, test::TestAppServices& doubles, QSize size) {
    out.nav.window->resize(size);
    out.nav.navigator->setGeometry(QRect(QPoint(0, 0), size));
    out.nav.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(out.nav.window.get(), test::kHangMs));
    CoinFlipScreenSettings settings;
    settings.makeStage = realRoom;
    out.screen = new CoinFlipScreen(doubles.onSystemTime(), std::move(settings));
    (void)out.nav.navigator->push(out.screen);
    ASSERT_TRUE(out.nav.waitForDepth(2));
    out.stage = out.screen->findChild<Coin3dStage*>();
    ASSERT_NE(out.stage, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return out.stage->isReady() || out.stage->setupFailed(); },
                                test::kHangMs));
    ASSERT_TRUE(out.stage->isReady());
    ASSERT_TRUE(out.stage->host()->hasRenderer());
}

// The box the coin takes on the screen: its rim, in its own orientation, through the camera.
QRect coinBoxOnScreen(const Coin3dStageState& state, const QWidget& stage, const QWidget* screen) {
    scene3d::Node& coin = *state.coinNode();
    const scene3d::Vec3 centre = coin.worldPosition();
    const scene3d::Quat turn = coin.worldQuaternion();
    QRectF box;
    for (int i = 0; i < 24; ++i) {
        const double a = i * 2 * std::numbers::pi / 24;
        const scene3d::Vec3 ndc = state.camera()->project(
            centre + turn.rotate({0.47 * std::cos(a), 0, 0.47 * std::sin(a)}));
        const QPointF at((ndc.x + 1) / 2 * stage.width(), (1 - ndc.y) / 2 * stage.height());
        box = box.isNull() ? QRectF(at, QSizeF(1, 1)) : box.united(QRectF(at, QSizeF(1, 1)));
    }
    return QRect(stage.mapTo(screen, box.topLeft().toPoint()), box.size().toSize());
}

// The labels and buttons the screen shows over its room.
std::vector<QWidget*> overRoom(QWidget* screen) {
    std::vector<QWidget*> shown;
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        if (!w->isVisible() || !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                                 qobject_cast<JuicyResultText*>(w)))
            continue;
        shown.push_back(w);
    }
    return shown;
}

// Where a label or button shows on the screen: a hint's pill, a label's text, a button whole.
QRect shownRect(QWidget* w, const QWidget* screen) {
    QRect local = w->rect();
    if (auto* hint = qobject_cast<StageHint*>(w))
        local = hint->pillRect();
    else if (auto* label = qobject_cast<QLabel*>(w))
        local = label->fontMetrics().boundingRect(
            label->contentsRect(), int(label->alignment()) | Qt::TextWordWrap, label->text());
    return QRect(w->mapTo(screen, local.topLeft()), local.size());
}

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
    ASSERT_TRUE(QTest::qWaitForWindowActive(nav.window.get(), test::kHangMs));
    card->setFocus(Qt::TabFocusReason);

    CoinFlipScreenSettings settings;
    settings.makeStage = realRoom;
    QPointer<CoinFlipScreen> screen = new CoinFlipScreen(doubles.services, std::move(settings));
    auto route = nav.navigator->push(screen);
    auto* stage = screen->findChild<Coin3dStage*>();
    ASSERT_NE(stage, nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return stage->isReady() || stage->setupFailed(); }, test::kHangMs));
    ASSERT_TRUE(stage->isReady());
    ASSERT_TRUE(stage->host()->hasRenderer());

    // No click and no Tab first: the room has the focus and Space flips the real coin.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused, screen->coinArea());
    QTest::keyClick(focused, Qt::Key_Space);
    EXPECT_TRUE(screen->isFlipping());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->hasResult(); }, test::kHangMs));
    const QString shown = screen->resultLabel();
    EXPECT_TRUE(shown == "HEADS" || shown == "TAILS") << shown.toStdString();

    std::vector<HistoryService::Entry> stored;
    bool read = false;
    auto reading = [&]() -> QCoro::Task<> {
        stored = co_await doubles.history.getEntries();
        read = true;
    };
    auto task = reading();
    ASSERT_TRUE(QTest::qWaitFor([&] { return read; }, test::kHangMs));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return flipAgain->isEnabled(); }, test::kHangMs));
    EXPECT_EQ(QApplication::focusWidget(), flipAgain);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(screen->coinArea()->hasFocus());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->controller().isReady(); }, test::kHangMs));
    QTest::keyClick(screen->coinArea(), Qt::Key_Return);
    EXPECT_TRUE(screen->isFlipping());
    while (nav.navigator->pop()) {
    }
    EXPECT_TRUE(test::waitUntil([&] { return screen.isNull(); })) << "the screen was not released";
}

// After a tap on the real room (the focus last on Back, as after a Tab), the result hands the
// focus to Flip Again: Enter presses it, the room takes the focus back, and Escape leaves.
TEST(CoinKeyboardGl, AfterATapOnTheRealRoomTheKeysDriveTheScreen) {
    if (!scene3d::ViewHost::glAvailable())
        GTEST_SKIP() << "no OpenGL here";
    test::TestAppServices doubles;

    RealCoinScreen coin;
    ASSERT_NO_FATAL_FAILURE(openOverTheRealRoom(coin, doubles, QSize(480, 640)));
    test::NavigatorWindow& nav = coin.nav;
    QPointer<CoinFlipScreen>& screen = coin.screen;
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->controller().isReady(); }, test::kHangMs));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isFlipping(); }, test::kHangMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->hasResult() && flipAgain->isEnabled(); },
                                test::kHangMs));
    EXPECT_EQ(QApplication::focusWidget(), flipAgain) << focusName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(screen->hasResult()) << "Enter did not press Flip Again";
    EXPECT_TRUE(screen->coinArea()->hasFocus()) << focusName();

    // A tap once more, then Escape goes back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->controller().isReady(); }, test::kHangMs));
    QTest::mouseClick(target, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->hasResult() && flipAgain->isEnabled(); },
                                test::kHangMs));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(nav.waitForDepth(1)) << "Escape did not go back; focus on " << focusName();
    while (nav.navigator->pop()) {
    }
    EXPECT_TRUE(test::waitUntil([&] { return screen.isNull(); })) << "the screen was not released";
}

// Under reduced motion the real coin shows its result within a second of the key, and from the
// moment it touches the table it lies clear of every label and button over the room: the coin's
// box on screen (its rim projected through the stage's camera) meets none of them. The second is
// the stage's own time: each drawn frame counts for at most one step of the stage, so frames that
// a loaded machine stretches do not count against the coin, while at the display's pace a sequence
// planned too long still takes more than a second of frames. The stage's rows hold the plan itself
// to a second at the fixed step, whatever the load. At the
// smallest window (the result panel takes most of the room) and at the first window's size.
class CoinReducedMotionGl : public ::testing::TestWithParam<QSize> {};

}  // namespace
}  // namespace vaylo

static void PrintTo(const QSize& size, std::ostream* os) {
    *os << size.width() << "x" << size.height();
}

namespace vaylo {
namespace {

TEST_P(CoinReducedMotionGl, TheResultShowsWithinASecondAndTheCoinLandsInView) {
    if (!scene3d::ViewHost::glAvailable())
        GTEST_SKIP() << "no OpenGL here";
    setReducedMotionOverride(true);
    const auto restore = qScopeGuard([] { setReducedMotionOverride(std::nullopt); });
    test::TestAppServices doubles;

    RealCoinScreen coin;
    ASSERT_NO_FATAL_FAILURE(openOverTheRealRoom(coin, doubles, GetParam()));
    test::NavigatorWindow& nav = coin.nav;
    QPointer<CoinFlipScreen>& screen = coin.screen;
    Coin3dStage* stage = coin.stage;
    // The page laid out and the coin ready on the table.
    ASSERT_TRUE(test::waitForLayout(*nav.window));
    ASSERT_TRUE(test::waitUntil([&] { return screen->controller().isReady(); }));

    Coin3dStageState& state = *stage->state();
    // Every frame of the coin at rest: where it lies on screen and what covers it.
    std::vector<std::string> covered;
    int restingFrames = 0;
    bool keyPressed = false;
    int framesToResult = 0;
    double stageSecondsToResult = 0;
    stage->host()->addFrameCallback([&](double dt) {
        if (keyPressed && screen && !screen->hasResult()) {
            ++framesToResult;
            stageSecondsToResult += std::min(dt, FixedStepDriver::kStep);
        }
        // At rest: settling or revealed, or still in the flight's frames but on the table.
        const CoinPhase phase = state.phase();
        const bool resting =
            phase == CoinPhase::stabilizing || phase == CoinPhase::revealed ||
            (phase == CoinPhase::airborne && state.coinNode()->worldPosition().y < 0.2);
        if (!screen || !resting)
            return;
        ++restingFrames;
        const QRect coin = coinBoxOnScreen(state, *stage, screen);
        for (QWidget* w : overRoom(screen)) {
            const QRect shown = shownRect(w, screen);
            if (shown.intersects(coin)) {
                covered.push_back(std::string(w->metaObject()->className()) + " '" +
                                  w->accessibleName().toStdString() + "' in phase " +
                                  std::to_string(int(state.phase())));
            }
        }
    });

    screen->coinArea()->setFocus(Qt::OtherFocusReason);
    keyPressed = true;
    QTest::keyClick(screen->coinArea(), Qt::Key_Space);
    ASSERT_TRUE(screen->isFlipping());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->hasResult(); }, test::kHangMs));
    EXPECT_GT(framesToResult, 0);
    EXPECT_LE(stageSecondsToResult, 1.0)
        << "the result showed after " << framesToResult << " frames, " << stageSecondsToResult
        << " s of the stage's time";
    // The coin at rest under its result, the result's entrance over, and a frame of the coin
    // drawn with every label where it stays.
    ASSERT_TRUE(
        test::waitUntil([&] { return state.phase() == CoinPhase::revealed && restingFrames > 0; }));
    ASSERT_TRUE(test::waitForLayout(*nav.window));
    const quint64 drawn = stage->host()->framesDrawn();
    stage->host()->requestFrame();
    ASSERT_TRUE(test::waitUntil([&] { return stage->host()->framesDrawn() > drawn; }));
    EXPECT_GT(restingFrames, 0);
    EXPECT_TRUE(covered.empty()) << covered.size() << " frames show the coin under "
                                 << (covered.empty() ? "" : covered.front());
    while (nav.navigator->pop()) {
    }
    EXPECT_TRUE(test::waitUntil([&] { return screen.isNull(); })) << "the screen was not released";
}

INSTANTIATE_TEST_SUITE_P(Windows, CoinReducedMotionGl,
                         ::testing::Values(QSize(400, 560), QSize(1280, 720)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" +
                                    std::to_string(info.param.height());
                         });

}  // namespace
}  // namespace vaylo
