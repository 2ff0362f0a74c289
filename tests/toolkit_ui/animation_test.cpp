/*
 * Tests AnimationController, Ticker and the reduced-motion override against a FrameClock switched
 * to manual time, so each advance moves animations a known amount. Controllers and tickers stop
 * progressing while their widget is hidden, covered by a pushed page or in a minimised window, and
 * resume when shown. A ticker's elapsed time keeps counting while muted. The fixture must restore
 * the real clock afterwards, or later tests would run on frozen time.
 */
#include "toolkit/ui/animation_controller.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"
#include "toolkit/ui/ticker.h"

#include <QApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace vaylo {
namespace {

class VirtualFrames : public ::testing::Test {
protected:
    void SetUp() override { FrameClock::instance().setManualForTesting(true); }
    void TearDown() override { FrameClock::instance().setManualForTesting(false); }
    // Moves virtual time, delivering the frames that fall within it; 48 ms gives three ticks, one
    // per 16 ms.
    void advance(std::chrono::milliseconds by) { FrameClock::instance().advance(by); }
};

TEST_F(VirtualFrames, ForwardRunsOverTheDurationAndCompletes) {
    AnimationController c(nullptr, 200ms);
    QSignalSpy status(&c, &AnimationController::statusChanged);
    c.forward();
    EXPECT_EQ(c.status(), AnimationController::Status::forward);
    advance(100ms);
    // 100 of 200 ms is half the duration.
    EXPECT_NEAR(c.value(), 0.5, 0.01);
    advance(100ms);
    EXPECT_EQ(c.value(), 1.0);
    EXPECT_EQ(c.status(), AnimationController::Status::completed);
    EXPECT_FALSE(c.isAnimating());
    ASSERT_EQ(status.count(), 2);  // forward, completed
}

TEST_F(VirtualFrames, ReverseFromTheMiddleTakesTheRemainingShare) {
    AnimationController c(nullptr, 400ms);
    c.setCurve(Curve::easeIn);
    c.setValue(0.5);
    c.reverse();
    advance(100ms);
    // Reversing covers the full 400 ms span at the same rate, so 100 ms takes a quarter off: 0.5
    // to 0.25. The remaining 0.25 needs another 100 ms.
    EXPECT_NEAR(c.value(), 0.25, 0.01);
    // value stays linear in time, and curvedValue is that value passed through the curve.
    EXPECT_NEAR(c.curvedValue(), transformCurve(Curve::easeIn, c.value()), 1e-12);
    advance(100ms);
    EXPECT_EQ(c.value(), 0.0);
    EXPECT_EQ(c.status(), AnimationController::Status::dismissed);
}

TEST_F(VirtualFrames, RepeatLoopsAndPingPongTurnsAround) {
    AnimationController loop(nullptr, 100ms);
    loop.repeat();
    // 150 ms of a 100 ms loop wraps to 50 ms, which is value 0.5.
    advance(150ms);
    EXPECT_NEAR(loop.value(), 0.5, 0.02);
    EXPECT_TRUE(loop.isAnimating());
    loop.stop();
    const double stoppedAt = loop.value();
    advance(100ms);
    EXPECT_EQ(loop.value(), stoppedAt);

    AnimationController pingPong(nullptr, 100ms);
    pingPong.repeat(true);
    // In ping-pong mode the first 100 ms reach 1 and the next 50 ms run back down to 0.5, so the
    // status is reverse.
    advance(150ms);
    EXPECT_NEAR(pingPong.value(), 0.5, 0.02);
    EXPECT_EQ(pingPong.status(), AnimationController::Status::reverse);
}

TEST_F(VirtualFrames, TickersOfACoveredPageStopAndResumeWhenShownAgain) {
    Navigator nav{Scheduler::system()};
    nav.resize(400, 300);
    auto* first = new QWidget();
    nav.setRoot(first);
    nav.show();
    int ticks = 0;
    Ticker ticker(first, [&](std::chrono::milliseconds) { ++ticks; });
    ticker.start();
    advance(48ms);
    EXPECT_EQ(ticks, 3);

    // Pushing covers the first page, which mutes its ticker at once, before any frame.
    auto task = nav.push(new QWidget());
    EXPECT_TRUE(ticker.isMuted());
    advance(160ms);
    EXPECT_EQ(ticks, 3) << "a covered page must not tick";

    nav.pop();
    EXPECT_FALSE(ticker.isMuted());
    advance(16ms);
    EXPECT_EQ(ticks, 4);
    // Time kept running while muted.
    EXPECT_EQ(ticker.elapsed(), 48ms + 160ms + 16ms);
    // Waits for the push task to finish before the test ends.
    QCoro::waitFor(task);
}

TEST_F(VirtualFrames, TickersOfAMinimisedWindowStopAndResumeWhenRestored) {
    QWidget window;
    auto* page = new QWidget(&window);
    window.show();
    int ticks = 0;
    Ticker ticker(page, [&](std::chrono::milliseconds) { ++ticks; });
    ticker.start();
    advance(32ms);
    EXPECT_EQ(ticks, 2);

    window.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(ticker.isMuted());
    advance(160ms);
    EXPECT_EQ(ticks, 2) << "a minimised window must not tick";

    window.setWindowState(Qt::WindowNoState);
    EXPECT_FALSE(ticker.isMuted());
    advance(16ms);
    EXPECT_EQ(ticks, 3);

    // A page moved into another window follows that window's state.
    QWidget other;
    other.show();
    // The ticker follows its page into the new window, so muting now depends on that window's
    // state.
    page->setParent(&other);
    page->show();
    other.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(ticker.isMuted());
    advance(32ms);
    EXPECT_EQ(ticks, 3);
    other.setWindowState(Qt::WindowNoState);
    advance(16ms);
    EXPECT_EQ(ticks, 4);
    page->setParent(nullptr);
    delete page;
}

TEST_F(VirtualFrames, ControllerOnAHiddenWidgetDoesNotAdvance) {
    QWidget page;
    page.show();
    AnimationController c(&page, 100ms);
    c.forward();
    advance(32ms);
    const double before = c.value();
    EXPECT_GT(before, 0.0);
    // Hiding the widget holds the controller at its current value.
    page.hide();
    advance(32ms);
    EXPECT_EQ(c.value(), before);
    page.show();
    advance(48ms);
    EXPECT_EQ(c.status(), AnimationController::Status::completed);
}

TEST(ReducedMotion, OffByDefaultHereAndSettableByTests) {
    // Clearing the override returns to the environment's default, which is off here. The final
    // reset stops the override from leaking into later tests.
    setReducedMotionOverride(std::nullopt);
    EXPECT_FALSE(reducedMotion());
    setReducedMotionOverride(true);
    EXPECT_TRUE(reducedMotion());
    setReducedMotionOverride(std::nullopt);
}

}  // namespace
}  // namespace vaylo
