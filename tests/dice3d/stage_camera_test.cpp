// The stage's camera over whole throws, in a host without GL: framing, the ease over resting dice,
// the close-up on dice drawn too small to read and the overlays it keeps clear of.
#include "stage_core_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

using namespace vaylo;
using namespace vaylo::test;

namespace {

TEST_F(StageCoreTest, FramingSkipsNonFinitePlacesAndKeepsItsFloor) {
    make();
    core->setSceneReady(true);
    const auto frame = core->cameraFrame();
    // A resting cluster: R is never below 6.
    const double half = 52.0 * std::numbers::pi / 180.0 / 2.0;
    EXPECT_GE(frame.distance, 6.0 / std::sin(half) * 1.0 * 1.1 - 1e-9);

    const auto tall = [&] {
        core->camera().aspect = 0.5;
        return core->cameraFrame().distance;
    }();
    core->camera().aspect = 1.0;
    EXPECT_GT(tall, frame.distance);

    // diceCameraFollowAlpha: long frames count as 50 ms; none or negative move nothing.
    EXPECT_DOUBLE_EQ(diceCameraFollowAlpha(0.5, 9.2), diceCameraFollowAlpha(0.05, 9.2));
    EXPECT_EQ(diceCameraFollowAlpha(0.0, 9.2), 0.0);
    EXPECT_EQ(diceCameraFollowAlpha(-1.0, 9.2), 0.0);
    EXPECT_EQ(diceCameraFollowAlpha(std::nan(""), 9.2), 0.0);
}

// The top faces of a d8-d20 only read from above: once the dice rest the camera eases up to the
// rest elevation, and the next throw takes it back to the angle it was thrown from.
TEST_F(StageCoreTest, TheCameraLooksDownOnRestingDiceAndComesBackForTheNextThrow) {
    make();
    core->setSceneReady(true);
    const double rest = diceRestCameraElevation() * 180.0 / std::numbers::pi;
    ASSERT_GT(rest, 27.0 + 20.0);
    EXPECT_NEAR(cameraElevation(), 27.0, 0.5);

    const DiceSpec spec = DiceSpec::d20();
    auto first = capture(controller.roll(spec));
    script->answer = fallingTrajectory(1, 120, {});
    script->gate.set();
    std::vector<double> seen;
    run([&] {
        seen.push_back(cameraElevation());
        return first->done;
    });
    ASSERT_TRUE(first->value) << first->error;
    for (double e : seen)
        EXPECT_LT(e, 36.0);  // nothing tilts while the die is in the air (framing sways a little)
    const double atReveal = cameraElevation();
    EXPECT_LT(atReveal, 36.0);  // the reveal itself does not jump

    int frames = 0;
    run([&] { return ++frames > 90; });
    EXPECT_NEAR(cameraElevation(), rest, 0.5);
    const double azimuthBefore =
        std::atan2(double(core->camera().position.x) - core->camera().target.x,
                   double(core->camera().position.z) - core->camera().target.z);
    EXPECT_NEAR(azimuthBefore, 0.0, 1e-6);

    script->answer = fallingTrajectory(1, 120, {});
    auto second = capture(controller.roll(spec));
    script->gate.set();
    frames = 0;
    run([&] { return ++frames > 60 || second->done; });
    EXPECT_NEAR(cameraElevation(), 27.0, 1.0);

    // A reset puts the camera on the default angle and forgets the tilt.
    run([&] { return second->done; });
    core->resetView();
    EXPECT_NEAR(cameraElevation(), 27.0, 0.5);
}

// The ease up has an end: once it arrives the camera stands still (a view at rest draws nothing),
// and the user's orbit is kept again, lower than the rest angle too.
TEST_F(StageCoreTest, TheEaseOverRestingDiceEndsAndLeavesTheOrbitToTheUser) {
    make();
    core->setSceneReady(true);
    throwD20ToRest();
    const double rest = diceRestCameraElevation() * 180.0 / std::numbers::pi;
    const int easeFrames = static_cast<int>(std::ceil(diceRestTiltSeconds() * 60.0));
    std::vector<double> steps;
    for (int i = 0; i < easeFrames + 1; ++i)
        steps.push_back(cameraStep());
    EXPECT_NEAR(cameraElevation(), rest, 1e-3);
    EXPECT_GT(*std::max_element(steps.begin(), steps.end()), 0.05);  // it did move there
    // The view counts a change over 1e-5 as motion.
    for (int i = 0; i < 120; ++i)
        ASSERT_LT(cameraStep(), 1e-5) << "frame " << i << " after the ease";

    // The user orbits down to 35 degrees (the view hands the camera back like this).
    auto& c = core->camera();
    const double distance = std::sqrt(std::pow(double(c.position.x) - c.target.x, 2) +
                                      std::pow(double(c.position.y) - c.target.y, 2) +
                                      std::pow(double(c.position.z) - c.target.z, 2));
    const double low = 35.0 * std::numbers::pi / 180.0;
    c.position = DiceVec3(double(c.target.x), double(c.target.y) + std::sin(low) * distance,
                          double(c.target.z) + std::cos(low) * distance);
    run([] { return false; }, 60);
    EXPECT_NEAR(cameraElevation(), 35.0, 0.1);
}

// Every camera move eases in: a frame that moves the camera more than twice as far as the frame
// before it starts a move and is at most half as fast as that move gets; no frame zooms much.
// Measured over whole throws, from the grab's lift through the flight, the settle, the reveal
// and the move up over the resting dice to the still camera, in the smallest and the 1280x720
// window.
TEST_F(StageCoreTest, EveryCameraMoveOfAThrowEasesInAndOut) {
    struct View {
        double width, height;
    };
    for (const View view : {View{368, 192}, View{846, 614}}) {
        for (const DiceSpec& spec :
             {DiceSpec::d20(),
              DiceSpec::mixed({DieKind::d6, DieKind::d8, DieKind::d12, DieKind::d20})}) {
            SCOPED_TRACE(spec.label() + " in " + std::to_string(int(view.width)));
            make();
            viewport(view.width, view.height);
            core->setSceneReady(true);
            for (int i = 0; i < 30; ++i)
                ASSERT_LT(cameraStep(), 1e-5);
            auto rolled = capture(controller.roll(spec));
            std::vector<double> steps, zooms;
            for (int i = 0; i < 20; ++i)
                steps.push_back(cameraStep());  // the dice lift while the plan is made
            script->answer = restingAround(spec, 2.0, -1.5, 1.4);
            script->gate.set();
            for (int i = 0; i < 400 && !(rolled->done && steps.back() < 1e-5); ++i) {
                const double before = cameraDistance();
                steps.push_back(cameraStep());
                zooms.push_back(std::abs(cameraDistance() - before) / before);
            }
            ASSERT_TRUE(rolled->value) << rolled->error;
            EXPECT_LT(steps.back(), 1e-5) << "the camera comes to a stop";
            EXPECT_NEAR(cameraElevation(), diceRestCameraElevation() * 180.0 / std::numbers::pi,
                        1e-3);
            EXPECT_LT(*std::max_element(zooms.begin(), zooms.end()), 0.08);
            // The fastest frame from each frame on, up to the next still frame.
            std::vector<double> peak(steps.size(), 0.0);
            for (std::size_t k = steps.size(); k-- > 0;)
                peak[k] = steps[k] < 1e-5
                              ? 0.0
                              : std::max(steps[k], k + 1 < steps.size() ? peak[k + 1] : 0.0);
            for (std::size_t k = 1; k < steps.size(); ++k) {
                if (steps[k] < 1e-4 || steps[k] <= 2.0 * steps[k - 1])
                    continue;
                EXPECT_LE(steps[k], 0.5 * peak[k])
                    << "frame " << k << " starts a move at " << steps[k] << " after "
                    << steps[k - 1] << ", the move's fastest frame " << peak[k];
            }
            EXPECT_GT(*std::max_element(steps.begin(), steps.end()), 0.05);  // it did move
            core.reset();
        }
    }
}

// Without an ease to watch: reduced motion looks down at the reveal, and a new view over a
// shown result starts from above.
TEST_F(StageCoreTest, ReducedMotionAndANewViewLookDownOnTheResultAtOnce) {
    const double rest = diceRestCameraElevation() * 180.0 / std::numbers::pi;
    {
        Dice3dStageSettings s;
        s.reducedMotion = true;
        make(s);
        viewport(368, 192);
        core->setSceneReady(true);
        throwD20ToRest();
        EXPECT_NEAR(cameraElevation(), rest, 1e-3);
        EXPECT_TRUE(core->framingRestingDiceCloser());
        EXPECT_GE(onScreen().smallestReadableShare, 1.0);
        EXPECT_LT(cameraStep(), 1e-5);
        core.reset();
    }
    make();
    core->setSceneReady(true);
    throwD20ToRest();
    core->setSceneReady(false, /*tellOwner=*/false);
    core->resetCameraState();
    core->setSceneReady(true);
    EXPECT_NEAR(cameraElevation(), rest, 1e-3);
    EXPECT_LT(cameraStep(), 1e-5);
}

// Resting dice that the view would draw too small to read are framed closer, as part of the
// ease over them: every die stays inside the view with the margin, drawn as large as reads (or as
// the view allows), and the ease ends. Where they already read, the camera does what it did.
TEST_F(StageCoreTest, RestingDiceTooSmallToReadAreFramedCloserInsideTheView) {
    using K = DieKind;
    const std::vector<DiceSpec> sets = {
        DiceSpec::d20(),
        DiceSpec::single(K::d8),
        DiceSpec::multi(K::d12, 2),
        DiceSpec::mixed({K::d6, K::d12, K::d20}),
        DiceSpec::multi(K::d8, 4),
        DiceSpec::multi(K::d6, 5),
        DiceSpec::mixed({K::d6, K::d6, K::d8, K::d12, K::d20, K::d20}),
    };
    const double inside = 1.0 - diceRestFrameMargin() + 1e-6;
    const int easeFrames = static_cast<int>(std::ceil(diceRestTiltSeconds() * 60.0));
    struct View {
        double width, height;
        bool small;
    };
    // The stage in the smallest window (400x560) and in the runner's 1280x720 window.
    for (const View view : {View{368, 192, true}, View{846, 614, false}}) {
        for (const DiceSpec& spec : sets) {
            SCOPED_TRACE(spec.label() + " in " + std::to_string(int(view.width)) + "x" +
                         std::to_string(int(view.height)));
            make();
            viewport(view.width, view.height);
            core->setSceneReady(true);
            throwToRest(spec, 3.0, -2.0, 1.1);
            const double atReveal = cameraDistance();
            double largestStep = 0.0;
            for (int i = 0; i < easeFrames + 1; ++i)
                largestStep = std::max(largestStep, cameraStep());
            const DiceOnScreen shown = onScreen();
            EXPECT_LE(shown.reach, inside);
            if (core->framingRestingDiceCloser()) {
                EXPECT_LT(cameraDistance(), atReveal);
                // One smooth move: no step of a frame jumps.
                EXPECT_LT(largestStep, 0.2 * atReveal);
            } else {
                EXPECT_NEAR(cameraDistance(), core->cameraFrame().distance, 1e-3);
            }
            if (view.small) {
                // Six dice in a view 192 px high cannot all read; each is drawn at least two
                // thirds as large as it reads, and one or two dice fully read.
                EXPECT_GE(shown.smallestReadableShare, 2.0 / 3.0);
                if (spec.dieCount() <= 2) {
                    EXPECT_GE(shown.smallestReadableShare, 1.0);
                }
            } else {
                // In the 1280x720 window every top numeral reads (at least 14 px, its readable
                // length less a little where fitting every die in decides).
                EXPECT_GE(shown.smallestReadableShare, 14.0 / diceReadableNumeralPixels());
            }
            for (int i = 0; i < 60; ++i)
                ASSERT_LT(cameraStep(), 1e-5) << "frame " << i << " after the ease";
            core.reset();
        }
    }
}

// The arena's badge and reset button cover the stage's top, its hint line the bottom and its share
// button the right: resting dice are framed clear of them, in the smallest window and the default
// one.
TEST_F(StageCoreTest, RestingDiceAreFramedClearOfTheOverlays) {
    using K = DieKind;
    struct View {
        double width, height, top, bottom, right;
    };
    for (const View view : {View{368, 192, 50, 36, 76}, View{846, 614, 50, 36, 76}}) {
        for (const DiceSpec& spec :
             {DiceSpec::d20(), DiceSpec::multi(K::d12, 2),
              DiceSpec::mixed({K::d6, K::d6, K::d8, K::d12, K::d20, K::d20})}) {
            for (const double cz : {-6.0, 0.0, 6.0}) {
                SCOPED_TRACE(spec.label() + " at z " + std::to_string(cz) + " in " +
                             std::to_string(int(view.width)));
                make();
                viewport(view.width, view.height);
                core->camera().insetTop = view.top;
                core->camera().insetBottom = view.bottom;
                core->camera().insetRight = view.right;
                core->setSceneReady(true);
                throwToRest(spec, 1.0, cz, 1.2);
                run([] { return false; }, 120);
                // Every corner of every die, in pixels from the view's top.
                const auto& c = core->camera();
                const poses::Vec3d eye = poses::toD(c.position);
                const poses::Vec3d back = (eye - poses::toD(c.target)).normalized();
                const poses::Vec3d right = poses::Vec3d{0, 1, 0}.cross(back).normalized();
                const poses::Vec3d up = back.cross(right);
                const double tanV = std::tan(c.fovDegrees * std::numbers::pi / 360.0);
                double highest = view.height, lowest = 0.0, rightmost = 0.0;
                for (int i = 0; i < spec.dieCount(); ++i) {
                    const auto& pose = core->diePoses()[static_cast<std::size_t>(i)];
                    const auto hull =
                        poses::dieHull(spec.dice()[static_cast<std::size_t>(i)],
                                       diceScaleForSpecAt(spec, i))
                            .posed(poses::toD(pose.position), poses::toD(pose.orientation));
                    for (const auto& v : hull.vertices) {
                        const poses::Vec3d q = v - eye;
                        const double y =
                            view.height / 2.0 * (1.0 - q.dot(up) / (-q.dot(back) * tanV));
                        highest = std::min(highest, y);
                        lowest = std::max(lowest, y);
                        rightmost = std::max(
                            rightmost, view.width / 2.0 *
                                           (1.0 + q.dot(right) / (-q.dot(back) * tanV *
                                                                  (view.width / view.height))));
                    }
                }
                EXPECT_GE(highest, view.top) << "a die under the badge";
                EXPECT_LE(lowest, view.height - view.bottom) << "a die under the hint";
                EXPECT_LE(rightmost, view.width - view.right) << "a die under the share button";
                core.reset();
            }
        }
    }
}

// The close-up lasts while the dice rest: a grab takes the camera back to the throwing frame
// and a cancelled grab frames them closer again; an orbit keeps every die in view; the next
// throw and a reset go back to the usual framing.
TEST_F(StageCoreTest, TheCloseUpFollowsTheOrbitAndEndsWithAGrabTheNextThrowOrAReset) {
    make();
    viewport(368, 192);
    core->setSceneReady(true);
    const DiceSpec spec = DiceSpec::mixed({DieKind::d6, DieKind::d8, DieKind::d20, DieKind::d20});
    const double inside = 1.0 - diceRestFrameMargin() + 1e-6;
    throwToRest(spec, -4.0, 3.0, 1.3);
    run([] { return false; }, static_cast<int>(std::ceil(diceRestTiltSeconds() * 60.0)) + 1);
    ASSERT_TRUE(core->framingRestingDiceCloser());
    const double close = cameraDistance();

    // The user orbits down to 35 degrees and round to the side.
    auto& c = core->camera();
    const double low = 35.0 * std::numbers::pi / 180.0, side = 0.8;
    c.position = DiceVec3(double(c.target.x) + std::cos(low) * std::sin(side) * close,
                          double(c.target.y) + std::sin(low) * close,
                          double(c.target.z) + std::cos(low) * std::cos(side) * close);
    run([] { return false; }, 120);
    EXPECT_NEAR(cameraElevation(), 35.0, 0.1);
    EXPECT_LE(onScreen().reach, inside);

    controller.beginPickup({0, 0});
    EXPECT_FALSE(core->framingRestingDiceCloser());
    run([] { return false; }, 60);
    EXPECT_GT(cameraDistance(), 1.4 * close);
    controller.cancelPickup();
    EXPECT_TRUE(core->framingRestingDiceCloser());
    run([] { return false; }, 40);
    EXPECT_LE(onScreen().reach, inside);
    EXPECT_LT(cameraDistance(), 1.1 * close);

    script->answer = restingAround(spec, 0.0, 0.0, 1.3);  // the gate is open: planned at once
    auto next = capture(controller.roll(spec));
    EXPECT_FALSE(core->framingRestingDiceCloser());
    run([&] { return core->phase() == DicePhase::rolling; });
    run([] { return false; }, 30);
    EXPECT_GT(cameraDistance(), 1.4 * close);
    run([&] { return next->done; });
    run([] { return false; }, 40);
    EXPECT_TRUE(core->framingRestingDiceCloser());

    core->resetView();
    EXPECT_FALSE(core->framingRestingDiceCloser());
    EXPECT_NEAR(cameraElevation(), 27.0, 0.5);
    EXPECT_NEAR(cameraDistance(), core->cameraFrame().distance, 1e-3);
    EXPECT_LT(cameraStep(), 1e-5);
}

TEST_F(StageCoreTest, ANonFiniteDieDoesNotThrowTheCameraOff) {
    make();
    core->setSceneReady(true);
    auto result = capture(controller.roll(DiceSpec::twoD6()));
    auto t = fallingTrajectory(2, 200, {});
    for (auto& frame : t.frames[1])
        frame.position = {std::nan(""), std::nan(""), 0};
    script->answer = t;
    script->gate.set();
    for (int i = 0; i < 30; ++i)
        core->tick(1.0 / 60.0);
    EXPECT_TRUE(core->camera().position.isFinite());
    EXPECT_TRUE(core->camera().target.isFinite());
}

}  // namespace
