/*
 * Tests TactileGestureCue, a hint overlay that appears after a period with no pointer activity and
 * loops a gesture figure, along with its free painting functions. Visibility is driven by the
 * injected VirtualClock in milliseconds, while the loop phase follows the shared frame clock moved
 * by advance(). Pointer events are sent to the parent area, and the cue reacts to them. A
 * TactileGestureCueController carries the show-now, pause and resume directives, and the cue
 * creates its own controller when none is given.
 */
#include "app/widgets/tactile_gesture_cue.h"

#include "frames.h"
#include "toolkit/base/virtual_clock.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

using namespace std::chrono_literals;

namespace vaylo {
namespace {

class GestureCue : public test::VirtualFrames {
protected:
    // The base SetUp runs first, so frame time and reduced motion are reset before the area is
    // shown.
    void SetUp() override {
        VirtualFrames::SetUp();
        area.resize(400, 300);
        area.show();
    }

    // Every cue gets a 4000 ms idle delay on the fixture clock, and a null controller lets the cue
    // create its own.
    std::unique_ptr<TactileGestureCue> makeCue(TactileGestureCueController* controller = nullptr) {
        TactileGestureCueOptions options;
        options.idleDelay = 4000ms;
        options.color = QColor(0xFFFFC857);
        return std::make_unique<TactileGestureCue>(&area, options, clock, controller);
    }

    // Events are sent straight to the area, with no real pointer: press holds the left button,
    // release clears it, and hoverMove moves with no button held.
    void press(QPoint at = {50, 50}) {
        QMouseEvent e(QEvent::MouseButtonPress, at, area.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&area, &e);
    }
    void release(QPoint at = {50, 50}) {
        QMouseEvent e(QEvent::MouseButtonRelease, at, area.mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&area, &e);
    }
    void hoverMove(QPoint at = {60, 60}) {
        QMouseEvent e(QEvent::MouseMove, at, area.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(&area, &e);
    }

    QWidget area;
    VirtualClock clock;
};

TEST_F(GestureCue, ShowsAfterTheIdleDelayAndHidesOnPointerDownUntilReleasedAndIdleAgain) {
    auto cue = makeCue();
    // The delay is exact: at 3999 ms nothing shows, and one more millisecond shows the hint.
    clock.advance(3999);
    EXPECT_FALSE(cue->isCueVisible());
    clock.advance(1);
    EXPECT_TRUE(cue->isCueVisible());
    EXPECT_TRUE(cue->isLooping());

    press();
    EXPECT_FALSE(cue->isCueVisible());
    cue->controller()->showNow();  // a held pointer wins over show-now
    clock.advance(10000);
    EXPECT_FALSE(cue->isCueVisible());
    release();
    // After release the full 4000 ms delay starts again from the release.
    clock.advance(3999);
    EXPECT_FALSE(cue->isCueVisible());
    clock.advance(1);
    EXPECT_TRUE(cue->isCueVisible());
}

TEST_F(GestureCue, SteadyHoverKeepsTheHintAwayAndItShowsOneDelayAfterTheLastMove) {
    auto cue = makeCue();
    clock.advance(4000);
    ASSERT_TRUE(cue->isCueVisible());
    // Each move comes 2000 ms after the last, which restarts the delay before it runs out, so the
    // hint returns only 4000 ms after the final move.
    for (int i = 0; i < 5; ++i) {
        hoverMove({60 + i, 60});
        clock.advance(2000);
        EXPECT_FALSE(cue->isCueVisible());
    }
    clock.advance(2000);
    EXPECT_TRUE(cue->isCueVisible());
}

TEST_F(GestureCue, DirectivesPauseResumeAndShowNowRestartsTheLoop) {
    TactileGestureCueController controller;
    auto cue = makeCue(&controller);
    controller.showNow();
    ASSERT_TRUE(cue->isCueVisible());
    // 900 ms of frame time moves the loop phase past 0.2, and showNow on a visible cue resets it
    // to 0.
    advance(900ms);
    EXPECT_GT(*cue->phase(), 0.2);
    controller.showNow();
    EXPECT_DOUBLE_EQ(*cue->phase(), 0.0);

    // Pause hides the hint and no amount of idle time brings it back, while resume re-arms the
    // 4000 ms delay.
    controller.pause();
    EXPECT_FALSE(cue->isCueVisible());
    clock.advance(20000);
    EXPECT_FALSE(cue->isCueVisible()) << "paused until something re-arms it";
    controller.resume();
    clock.advance(4000);
    EXPECT_TRUE(cue->isCueVisible());
}

TEST_F(GestureCue, DisabledNeverShowsAndDisablingHidesIt) {
    auto cue = makeCue();
    clock.advance(4000);
    ASSERT_TRUE(cue->isCueVisible());
    // Disabling hides the hint at once and overrides showNow, and enabling again re-arms the
    // delay.
    cue->setCueEnabled(false);
    EXPECT_FALSE(cue->isCueVisible());
    cue->controller()->showNow();
    clock.advance(10000);
    EXPECT_FALSE(cue->isCueVisible());
    cue->setCueEnabled(true);
    clock.advance(4000);
    EXPECT_TRUE(cue->isCueVisible());
}

TEST_F(GestureCue, ReplacingTheControllerDisposesOnlyAControllerTheCueMadeItself) {
    auto cue = makeCue();
    // The QPointer goes null when the cue deletes the controller it made itself.
    QPointer<TactileGestureCueController> own = cue->controller();
    TactileGestureCueController mine;
    cue->setController(&mine);
    EXPECT_TRUE(own.isNull());
    // Passing null makes the cue own a new controller, and the outside controller, now detached,
    // stays alive and no longer reaches the cue.
    cue->setController(nullptr);
    EXPECT_TRUE(cue->ownsController());
    mine.showNow();  // detached: ignored
    EXPECT_FALSE(cue->isCueVisible());
    cue.reset();
    EXPECT_EQ(mine.revision(), 1) << "an owner's controller outlives the cue";
}

TEST_F(GestureCue, ReducedMotionFreezesAVisibleHintAndTurningItOffRestartsTheLoop) {
    auto cue = makeCue();
    clock.advance(4000);
    // The hint is visible and looping before reduced motion is turned on, and refreshEnvironment
    // is called after each change so the cue rereads the setting.
    advance(600ms);
    setReducedMotionOverride(true);
    cue->refreshEnvironment();
    EXPECT_TRUE(cue->isCueVisible());
    EXPECT_FALSE(cue->phase().has_value());
    EXPECT_FALSE(cue->isLooping());
    setReducedMotionOverride(false);
    cue->refreshEnvironment();
    EXPECT_DOUBLE_EQ(*cue->phase(), 0.0);
    EXPECT_TRUE(cue->isLooping());
}

TEST(GestureCuePainting, TimingCurvesAndExtent) {
    // Opacity goes from 0.18 at the start of the loop to 1.0 at the middle and is back to 0.18 by
    // 0.78. Flick travel peaks at 0.6 and returns to 0 by 1.0.
    EXPECT_DOUBLE_EQ(gestureCueLoopOpacity(0.0), 0.18);
    EXPECT_DOUBLE_EQ(gestureCueLoopOpacity(0.5), 1.0);
    EXPECT_DOUBLE_EQ(gestureCueLoopOpacity(0.78), 0.18);
    EXPECT_DOUBLE_EQ(gestureCueFlickTravel(0.6), 1.0);
    EXPECT_NEAR(gestureCueFlickTravel(1.0), 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(gestureCueMotionTravel(0.8), 1.0);

    // Expected square sides for each area, including 60 for the small 80x60 area and 0 for a
    // zero-width area.
    const struct {
        QSizeF area;
        double side;
    } cases[] = {{{400, 300}, 96},    {{600, 500}, 155}, {{1200, 800}, 160},
                 {{2000, 1400}, 216}, {{80, 60}, 60},    {{0, 300}, 0}};
    for (const auto& c : cases)
        EXPECT_NEAR(gestureCueExtent(c.area), c.side, 1e-9) << c.area.width();
}

TEST(GestureCuePainting, EachModeDrawsItsFigureAndAnEmptySurfaceDrawsNothing) {
    // Renders one frame into a 160x160 transparent image. The size argument is the surface passed
    // to the painter, separate from the image size.
    const auto draw = [](TactileGestureCueMode mode, QSizeF size, std::optional<double> phase) {
        QImage image(160, 160, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        paintGestureCue(p, size, mode, QColor(0xFFFFC857), phase);
        p.end();
        return image;
    };
    for (auto mode : {TactileGestureCueMode::upwardFlick, TactileGestureCueMode::circularSpin,
                      TactileGestureCueMode::shake}) {
        // Every mode draws more than 500 pixels on a full surface and nothing when the surface
        // width is zero.
        EXPECT_GT(test::opaquePixels(draw(mode, {160, 160}, 0.5)), 500);
        EXPECT_EQ(test::opaquePixels(draw(mode, {0, 160}, 0.5)), 0);
    }
    // The flick's finger has travelled up by mid-loop: the top rows are drawn at 0.5, not at 0.
    const QImage start = draw(TactileGestureCueMode::upwardFlick, {160, 160}, 0.0);
    const QImage mid = draw(TactileGestureCueMode::upwardFlick, {160, 160}, 0.5);
    EXPECT_NE(start.pixel(80, 42), mid.pixel(80, 42));
}

}  // namespace
}  // namespace vaylo
