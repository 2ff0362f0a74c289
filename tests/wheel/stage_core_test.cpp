// The stage without rendering: the order of its reports, the presentation turn, the pointer
// gestures, and the controller's life cycle.
#include <gtest/gtest.h>

#include <QTest>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "app/game/wheel3d_errors.h"
#include "app/widgets/wheel3d/wheel3d_scene.h"
#include "app/widgets/wheel3d/wheel3d_stage_core.h"
#include "tests/support/wait.h"

using namespace vaylo;

namespace {

struct Recorder {
    std::vector<std::string> calls;
    std::vector<bool> ready;

    Wheel3dStageParams params(int slices, std::optional<Wheel3dOutcome> outcome = std::nullopt) {
        Wheel3dStageParams p;
        for (int i = 0; i < slices; ++i)
            p.slices.push_back({"option-" + std::to_string(i), "Option " + std::to_string(i),
                                0xFF000000u + static_cast<unsigned>(i)});
        p.outcome = std::move(outcome);
        p.onDetent = [this](const Wheel3dDetentEvent& e) {
            calls.push_back("detent " + std::to_string(e.sliceIndex));
        };
        p.onSettled = [this](const Wheel3dSettleEvent& e) {
            calls.push_back(std::string("settle ") + std::to_string(e.outcome.sliceIndex) +
                            (e.targeted ? " targeted" : " free"));
        };
        p.onMotionChanged = [this](Wheel3dMotionPhase phase) {
            calls.push_back("phase " + toString(phase));
        };
        p.onReadyChanged = [this](bool r) { ready.push_back(r); };
        return p;
    }
};

Wheel3dOutcome outcomeOf(int index) {
    return Wheel3dOutcome{index, "Option " + std::to_string(index), "wheel-1"};
}

// Frames of 1/60 s until the wheel rests (or the limit).
void runUntilIdle(Wheel3dStageCore& core, int maxFrames = 3000) {
    for (int i = 0; i < maxFrames; ++i) {
        core.frame(1.0 / 60);
        if (!core.controller().isMoving() && !core.controller().isDragging())
            return;
    }
}

Wheel3dPointerEvent at(double x, double y, qint64 ms, bool mouse, QPointF delta = {}) {
    return Wheel3dPointerEvent{1, QPointF(x, y), delta, ms, mouse};
}

}  // namespace

TEST(Wheel3dStageCore, ReportsDetentsThenTheSettleThenThePhase) {
    Wheel3dController controller(8);
    Recorder rec;
    Wheel3dStageCore core(controller, rec.params(8));
    controller.flick(outcomeOf(3));
    ASSERT_EQ(rec.calls.back(), "phase Wheel3dMotionPhase.coasting");
    rec.calls.clear();
    runUntilIdle(core);
    ASSERT_GE(rec.calls.size(), 3u);
    const auto settle = std::find(rec.calls.begin(), rec.calls.end(), "settle 3 targeted");
    ASSERT_NE(settle, rec.calls.end());
    // Nothing but detents before the settle; the phase change right after it, and nothing later.
    for (auto it = rec.calls.begin(); it != settle; ++it)
        EXPECT_EQ(it->rfind("detent ", 0), 0u) << *it;
    ASSERT_EQ(settle + 1, rec.calls.end() - 1);
    EXPECT_EQ(rec.calls.back(), "phase Wheel3dMotionPhase.idle");
    EXPECT_EQ(controller.selectedIndex(), 3);
}

TEST(Wheel3dStageCore, PresentsTheWinnerAndSwingsHomeOnTheNextDrag) {
    Wheel3dController controller(8);
    Recorder rec;
    Wheel3dStageCore core(controller, rec.params(8));
    Wheel3dAdvanceResult settled;
    settled.snapshot = controller.snapshot();
    settled.settled = Wheel3dSettleEvent{outcomeOf(2), true, -std::numbers::pi / 2};
    core.handlePhysicsResult(settled);
    EXPECT_NEAR(core.motion().presentationTarget, std::numbers::pi / 2, 1e-12);
    controller.beginDrag();
    EXPECT_EQ(core.motion().presentationTarget, 0);
}

// The view draws a frame and then advances the stage, and draws another only when the stage
// asks for one: the last frame drawn of the winner's presentation turn must already show the
// wheel where it rests, with nothing left that only a later frame would show.
TEST(Wheel3dStageCore, TheLastFrameDrawnShowsTheWheelWhereItRests) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        Wheel3dController controller(8);
        Recorder rec;
        Wheel3dStageCore core(controller, rec.params(8));
        core.buildScene(480, 480);
        controller.setReducedMotion(reduced);
        Wheel3dScene& scene = *core.scene();
        // What a frame drawn now would show: the whole wheel's placement.
        const auto shown = [&] {
            scene.scene()->updateMatrixWorld();
            return scene.root().matrixWorld.m;
        };
        Wheel3dAdvanceResult settled;
        settled.snapshot = controller.snapshot();
        settled.settled = Wheel3dSettleEvent{outcomeOf(2), true, -std::numbers::pi / 2};
        core.handlePhysicsResult(settled);
        std::array<double, 16> drawn{};
        int frames = 0;
        for (bool resting = false; !resting && frames < 1000; ++frames) {
            drawn = shown();
            resting = !core.frame(1.0 / 60);
        }
        ASSERT_LT(frames, 1000);
        EXPECT_EQ(core.motion().presentationAngle, core.motion().presentationTarget);
        EXPECT_EQ(drawn, shown());
        // Turned to present the winner: a quarter turn.
        EXPECT_NEAR(std::atan2(drawn[1], drawn[0]), std::numbers::pi / 2, 1e-9);
    }
}

// The energy of a spin fades for seconds after the wheel stops, but an idle wheel's picture does
// not show it: the view stops drawing as soon as the wheel and its springs rest.
TEST(Wheel3dStageCore, AWheelAtRestStopsDrawingWhileItsEnergyStillFades) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        Wheel3dController controller(8);
        Recorder rec;
        Wheel3dStageCore core(controller, rec.params(8));
        core.buildScene(480, 480);
        controller.setReducedMotion(reduced);
        controller.flick(outcomeOf(3));
        int frames = 0;
        while (controller.isMoving() && frames < 5000) {
            core.frame(1.0 / 60);
            ++frames;
        }
        ASSERT_FALSE(controller.isMoving());
        int drawn = 0;
        while (core.frame(1.0 / 60) && drawn < 5000)
            ++drawn;
        EXPECT_TRUE(core.isAtRest());
        // The winner's presentation turn and the rotor's rocking die away first.
        EXPECT_LT(drawn, 240) << "frames after the settle";
        if (reduced) {
            // The energy fades on for a long while after that, drawing nothing.
            int fading = 0;
            while (controller.snapshot().energy > 0 && fading < 5000) {
                EXPECT_FALSE(core.frame(1.0 / 60)) << "fading frame " << fading;
                ++fading;
            }
            EXPECT_GT(fading, 60);
        }
    }
}

TEST(Wheel3dStageCore, AttachingConfiguresTheSliceCountAndDisposedControllersRefuse) {
    Wheel3dController controller(2);
    Recorder rec;
    {
        Wheel3dStageCore core(controller, rec.params(5));
        EXPECT_EQ(controller.sliceCount(), 5);
        EXPECT_EQ(controller.attachedStage(), &core);
        core.setParams(rec.params(7));
        EXPECT_EQ(controller.sliceCount(), 7);
    }
    EXPECT_EQ(controller.attachedStage(), nullptr);
    controller.dispose();
    EXPECT_THROW(controller.flick(outcomeOf(0)), Wheel3dStateError);
    EXPECT_THROW(controller.beginDrag(), Wheel3dStateError);
    EXPECT_EQ(controller.snapshot().phase, Wheel3dMotionPhase::idle);  // getters still answer
}

TEST(Wheel3dStageCore, NewControllerDetachesTheOldOneWhichHearsItIsNotReady) {
    Wheel3dController first(4);
    Wheel3dController second(4);
    Recorder rec;
    Wheel3dStageCore core(first, rec.params(4));
    core.buildScene(400, 300);
    first.setReady(true);
    int notified = 0;
    first.addListener([&] { ++notified; });
    core.setController(second);
    EXPECT_FALSE(first.isReady());
    EXPECT_EQ(notified, 0);  // told on a later turn of the event loop
    ASSERT_TRUE(test::waitUntil([&] { return notified > 0; }));
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(second.isReady());  // the core's scene is already set up
}

TEST(Wheel3dStageCore, IdleWheelNotifiesNoListeners) {
    Wheel3dController controller(6);
    Recorder rec;
    Wheel3dStageCore core(controller, rec.params(6));
    int notified = 0;
    controller.addListener([&] { ++notified; });
    for (int i = 0; i < 30; ++i)
        core.frame(1.0 / 60);
    EXPECT_EQ(notified, 0);
}

TEST(Wheel3dStageInput, TapSpinsToTheOutcomeAtTheMinimumSpeed) {
    Wheel3dController controller(6);
    Recorder rec;
    Wheel3dStageCore core(controller, rec.params(6, outcomeOf(4)));
    core.buildScene(600, 600);
    core.pointerDown(at(300, 120, 1000, false));
    core.pointerMove(at(306, 128, 1060, false, {6, 8}));
    core.pointerUp(at(306, 128, 1120, false));
    EXPECT_EQ(controller.snapshot().phase, Wheel3dMotionPhase::coasting);
    EXPECT_DOUBLE_EQ(controller.snapshot().velocity, 5.4);
    // Three extra turns plus the part-turn: the target lies 3 to 4 turns ahead.
    const double travel = *controller.physics().targetAngle() - controller.physics().angle();
    EXPECT_GT(travel, 3 * 2 * std::numbers::pi);
    EXPECT_LT(travel, 4 * 2 * std::numbers::pi);
    runUntilIdle(core);
    EXPECT_EQ(rec.calls.back(), "phase Wheel3dMotionPhase.idle");
    EXPECT_NE(std::find(rec.calls.begin(), rec.calls.end(), "settle 4 targeted"), rec.calls.end());
}

TEST(Wheel3dStageInput, ReleasesFollowSpeedDeviceAndOutcome) {
    struct Case {
        const char* name;
        bool mouse;
        bool outcome;
        bool moving;  // the wheel coasts at the press
        double radiansPerSecond;
        int durationMs;
        const char* expected;  // the settle that ends the gesture
    } cases[] = {
        // 20 px, 200 ms at 1 rad/s: fast for a mouse (1.65 >= 0.9), slow for touch.
        {"mouse swipe", true, true, false, 1.0, 200, "targeted"},
        {"touch swipe", false, true, false, 1.0, 200, "free"},
        {"fast touch", false, true, false, 6.0, 200, "targeted"},
        // No outcome on the stage: even a short tap only releases the rotor.
        {"tap without outcome", false, false, false, 0.0, 100, "free"},
        // A press on a coasting wheel stops it; the release is not a tap.
        {"press on a moving wheel", false, true, true, 0.0, 100, "free"},
    };
    for (const Case& c : cases) {
        Wheel3dController controller(6);
        Recorder rec;
        Wheel3dStageCore core(
            controller, rec.params(6, c.outcome ? std::optional(outcomeOf(1)) : std::nullopt));
        core.buildScene(600, 600);
        if (c.moving)
            controller.flick(outcomeOf(5));
        const QPointF centre(300, 300);
        const double radius = 200;
        // Around the rim: the angle swept at the given speed over 10 moves.
        double polar = std::numbers::pi / 2;
        qint64 t = 1000;
        core.pointerDown(at(centre.x() + radius * std::cos(polar),
                            centre.y() - radius * std::sin(polar), t, c.mouse));
        QPointF last(centre.x() + radius * std::cos(polar), centre.y() - radius * std::sin(polar));
        const int steps = 10;
        for (int i = 0; i < steps; ++i) {
            t += c.durationMs / steps;
            polar -= c.radiansPerSecond * (c.durationMs / steps) / 1000.0;
            const QPointF p(centre.x() + radius * std::cos(polar),
                            centre.y() - radius * std::sin(polar));
            core.pointerMove(at(p.x(), p.y(), t, c.mouse, p - last));
            last = p;
        }
        core.pointerUp(at(last.x(), last.y(), t, c.mouse));
        rec.calls.clear();
        runUntilIdle(core);
        bool targeted = false, free = false;
        for (const std::string& call : rec.calls) {
            targeted |= call.find("targeted") != std::string::npos;
            free |= call.find(" free") != std::string::npos;
        }
        EXPECT_EQ(targeted, std::string(c.expected) == "targeted") << c.name;
        EXPECT_EQ(free, std::string(c.expected) == "free") << c.name;
    }
}

TEST(Wheel3dStageInput, HubDragsTurnByHorizontalMovementAndPullsStretchWithinLimits) {
    Wheel3dController controller(6);
    Recorder rec;
    Wheel3dStageCore core(controller, rec.params(6, outcomeOf(0)));
    core.setViewSize(QSizeF(500, 500));  // no scene: the view's centre is the hub
    const double s = 500;
    core.pointerDown(at(250, 250, 1000, true));
    const double before = controller.physics().angle();
    // Closer to the hub than 0.12 s: 0.12 s px to the left would turn it by +1 rad.
    core.pointerMove(at(250 - 0.1 * s, 250, 1016, true, {-0.1 * s, 0}));
    EXPECT_NEAR(controller.physics().angle() - before, 0.1 / 0.12, 1e-9);
    // Pulling far outward stops at the upper limit; pushing inward at the lower one.
    core.pointerMove(at(250, 250 - 0.5 * s, 1032, true, {0.12 * s, -0.5 * s}));
    EXPECT_DOUBLE_EQ(core.motion().stretchTarget, 0.46);
    // A second pointer changes nothing.
    Wheel3dPointerEvent other = at(10, 10, 1040, true);
    other.pointerId = 2;
    core.pointerDown(other);
    core.pointerMove(other);
    EXPECT_DOUBLE_EQ(core.motion().stretchTarget, 0.46);
    core.pointerUp(at(250, 250 - 0.5 * s, 1048, true));
    EXPECT_EQ(core.motion().stretchTarget, 0);
    EXPECT_FALSE(core.followsPointer());

    core.pointerDown(at(250, 100, 2000, true));
    core.pointerMove(at(250, 240, 2016, true, {0, 140}));
    EXPECT_DOUBLE_EQ(core.motion().stretchTarget, -0.2);
}

TEST(Wheel3dStageInput, AccessibilityTapSpinsOnlyAnIdleWheelWithAnOutcome) {
    Wheel3dController controller(4);
    Recorder rec;
    Wheel3dStageCore core(controller, rec.params(4));
    core.semanticsTap();
    EXPECT_EQ(controller.snapshot().phase, Wheel3dMotionPhase::idle);
    core.setParams(rec.params(4, outcomeOf(2)));
    core.semanticsTap();
    EXPECT_EQ(controller.snapshot().phase, Wheel3dMotionPhase::coasting);
    const double velocity = controller.snapshot().velocity;
    core.semanticsTap();  // moving: ignored
    EXPECT_EQ(controller.snapshot().velocity, velocity);
}

TEST(Wheel3dStageMotion, ReducedMotionJumpsAndStalledFramesDoNotOvershoot) {
    Wheel3dStageMotion m;
    m.presentationTarget = 1.0;
    m.stretchTarget = 0.46;
    m.advancePresentation(1.0 / 60, true);
    m.advanceJelly(1.0 / 60, true);
    EXPECT_EQ(m.presentationAngle, 1.0);
    EXPECT_EQ(m.stretch, 0.46);

    Wheel3dStageMotion a, b;
    a.presentationTarget = b.presentationTarget = 1.0;
    a.advancePresentation(0.05, false);
    b.advancePresentation(5.0, false);  // a stall uses at most 0.05 s
    EXPECT_EQ(a.presentationAngle, b.presentationAngle);
    for (int i = 0; i < 600; ++i)
        a.advancePresentation(1.0 / 60, false);
    EXPECT_EQ(a.presentationAngle, 1.0);
    EXPECT_EQ(a.presentationVelocity, 0);
}
