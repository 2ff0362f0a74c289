// The labels of the screens that draw a 3D room (the coin, the dice set-up and roller, the wheel)
// read on what the room shows behind them, in every theme. The rooms are the real stages drawn
// through GL under a display, and what lies under each label is read from the picture as shown.
#include "app/game/dice_environment.h"
#include "app/live_home_actions.h"
#include "app/screens/coin/coin_flip_screen.h"
#include "app/screens/dice/dice_roll_screen.h"
#include "app/screens/wheel/wheel_screen.h"
#include "app/services/cosmetic_service.h"
#include "app/shell/app_theme.h"
#include "app/widgets/coin3d/coin3d_stage.h"
#include "app/widgets/impact_burst.h"
#include "app/widgets/juice_confetti.h"
#include "app/widgets/juicy_result_text.h"
#include "app/widgets/swap_transition.h"
#include "app/widgets/wheel3d/wheel3d_stage.h"
#include "scene3d/view_host.h"
#include "tests/shell/label_reading.h"
#include "tests/shell/screen_states.h"
#include "tests/shell/tool_services.h"
#include "tests/support/frames.h"
#include "tests/support/settle.h"
#include "tests/support/wait.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace vaylo {
namespace {

// Every 3D view of the page has set up its room and drawn it.
bool roomsDrawn(QWidget* page) {
    bool drawn = true;
    for (scene3d::ViewHost* host : page->findChildren<scene3d::ViewHost*>()) {
        if (!host->isVisible() || (host->isReady() && host->framesDrawn() >= 2))
            continue;
        // A room at rest draws no frame by itself (reduced motion stills its particles): ask for
        // the one after its set-up.
        if (host->isReady())
            host->requestFrame();
        drawn = false;
    }
    return drawn;
}

// The page shows what it will keep showing: the wheel and the coin at rest, no burst, confetti,
// swap or result entrance playing. (A room's decorative motion may go on drawing.)
bool pageAtRest(QWidget* page) {
    for (Wheel3dStage* wheel : page->findChildren<Wheel3dStage*>())
        if (!wheel->core().isAtRest())
            return false;
    for (const Coin3dStage* coin : page->findChildren<Coin3dStage*>()) {
        const CoinPhase phase = coin->state() ? coin->state()->phase() : CoinPhase::idle;
        if (phase != CoinPhase::idle && phase != CoinPhase::revealed)
            return false;
    }
    for (const ImpactBurst* w : page->findChildren<ImpactBurst*>())
        if (w->isPlaying())
            return false;
    for (const JuiceConfetti* w : page->findChildren<JuiceConfetti*>())
        if (w->isPlaying())
            return false;
    for (const SwapTransition* w : page->findChildren<SwapTransition*>())
        if (w->isAnimating())
            return false;
    for (const JuicyResultText* w : page->findChildren<JuicyResultText*>())
        if (w->isSwapping())
            return false;
    return true;
}

// Laid out and at rest, and every room's picture on screen drawn since.
bool pageSettled(QWidget* page) {
    if (!test::waitForLayout(*page->window()) || !test::waitUntil([&] { return pageAtRest(page); }))
        return false;
    for (const scene3d::ViewHost* host : page->findChildren<scene3d::ViewHost*>())
        if (host->isVisible() && !test::waitForPicture(*host))
            return false;
    return true;
}

struct StageRow {
    const char* name;
    std::function<QWidget*(test::ToolServices&)> make;
    // Drives the shown screen into the row's state; null: the state it opens in.
    std::function<bool(QWidget*)> reach = nullptr;
};

void PrintTo(const StageRow& row, std::ostream* os) {
    *os << row.name;
}

QWidget* diceRoller(test::ToolServices& s) {
    DiceRollRequest request;
    request.spec = DiceSpec::twoD6();
    request.environment = &diceEnvironmentById("table");
    return new DiceRollScreen(s.app, request);
}

// Space on the screen's throw area (its stage where it has one, else where the focus is), as a
// user starts a throw or a spin from the keyboard, then the result.
std::function<bool(QWidget*)> spaceUntil(std::function<bool(QWidget*)> done) {
    return [done](QWidget* screen) {
        QWidget* target = screen->findChild<Wheel3dStage*>();
        if (!target)
            target = QApplication::focusWidget() ? QApplication::focusWidget() : screen;
        target->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(target, Qt::Key_Space);
        return QTest::qWaitFor([&] { return done(screen); }, test::kHangMs);
    };
}

const std::vector<StageRow>& stageRows() {
    static const std::vector<StageRow> rows = {
        {"coin",
         [](test::ToolServices& s) { return s.actions.makeToolScreen(HomeTool::coinFlip); }},
        {"coin flipped",
         [](test::ToolServices& s) { return s.actions.makeToolScreen(HomeTool::coinFlip); },
         spaceUntil([](QWidget* w) {
             auto* coin = qobject_cast<CoinFlipScreen*>(w);
             return coin && coin->hasResult();
         })},
        {"dice setup",
         [](test::ToolServices& s) { return s.actions.makeToolScreen(HomeTool::dice); }},
        {"dice roll", diceRoller},
        {"wheel", [](test::ToolServices& s) { return s.actions.makeToolScreen(HomeTool::wheel); }},
        {"wheel winner",
         [](test::ToolServices& s) { return s.actions.makeToolScreen(HomeTool::wheel); },
         spaceUntil([](QWidget* w) {
             auto* wheel = w->findChild<WheelScreen*>();
             if (!wheel)
                 wheel = qobject_cast<WheelScreen*>(w);
             return wheel && wheel->winner().has_value();
         })},
    };
    return rows;
}

class StageReadability : public ::testing::TestWithParam<StageRow> {};

TEST_P(StageReadability, EveryLabelOverARoomReadsInEveryTheme) {
    const StageRow& row = GetParam();
    ASSERT_TRUE(scene3d::ViewHost::glAvailable());
    setReducedMotionOverride(true);
    for (const CosmeticTheme& theme : CosmeticService::themes()) {
        const std::string id = theme.id.toStdString();
        {
            const std::string where = id + " " + row.name;
            test::ToolServices services;
            auto selected = services.cosmetics.selectTheme(theme.id);
            ASSERT_TRUE(QTest::qWaitFor([&] { return selected.isReady(); }, test::kHangMs)) << id;
            const AppTheme look = AppTheme::fromCosmetic(theme);
            QWidget window;
            window.setPalette(look.palette());
            window.setStyleSheet(look.styleSheet());
            window.setAutoFillBackground(true);
            window.resize(400, 700);
            auto* nav = new Navigator(Scheduler::system(), &window);
            nav->setGeometry(0, 0, 400, 700);
            nav->setRoot(new QWidget());
            window.show();
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window, test::kHangMs)) << where;
            QWidget* screen = row.make(services);
            (void)nav->push(screen);
            ASSERT_TRUE(QTest::qWaitFor([&] { return nav->depth() == 2; }, test::kHangMs)) << where;
            ASSERT_TRUE(QTest::qWaitFor([&] { return roomsDrawn(screen); }, test::kHangMs))
                << where << ": the room was not drawn";
            if (row.reach) {
                ASSERT_TRUE(row.reach(screen)) << where << " not reached";
            }
            // The result's entrance and the room's settle.
            ASSERT_TRUE(pageSettled(screen)) << where << ": the page did not come to rest";
            int checked = 0;
            test::expectLabelsRead(&window, nav->currentRoute(), where, &checked);
            EXPECT_GE(checked, 1) << where;
        }
    }
    setReducedMotionOverride(std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(RoomScreens, StageReadability, ::testing::ValuesIn(stageRows()),
                         [](const ::testing::TestParamInfo<StageRow>& info) {
                             return test::testName(info.param.name);
                         });

}  // namespace
}  // namespace vaylo
