/*
 * Tests the wheel's rotor simulation: a rotor of N slices is released by flick or endDrag,
 * optionally with a target outcome, and is then stepped by advance until a single settle event.
 * Each call returns an advance result carrying the crossed detents, an optional settle and a
 * snapshot of the drawn state. The tests check several rules: the fixed 1/120 s step with at most
 * 12 steps per call, clamping of release speeds, exact landing on slice centres, the slice
 * geometry (slice i centred at angle -i*2π/N), detent order, drags that interrupt a spin,
 * slice-count changes allowed only while idle, and argument errors that leave the state untouched.
 */
#include "app/game/wheel3d_physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <type_traits>
#include <vector>

#include "toolkit/core/seeded_random.h"

#include "app/game/wheel3d_errors.h"

namespace vaylo {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// The simulation step, measured through clock(): a 1 s frame advances the clock by exactly 12 of
// these, as the long-frame test shows.
constexpr double kDt = 1.0 / 120.0;
// NaN and the infinities feed the rejection tests and the unusable-frame-time test.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The label is fixed, so outcomes differ only by index and request id; settle checks compare whole
// outcomes, and the records test shows the request id takes part in equality.
Wheel3dOutcome outcomeOf(int index, const char* requestId = "req") {
    return Wheel3dOutcome{index, std::string("label"), std::string(requestId)};
}

// Advances at 60 Hz until a settle event, collecting every detent; fails after `maxSeconds`.
struct SpinRecord {
    // Detents from every frame, kept in the order they were crossed.
    std::vector<Wheel3dDetentEvent> detents;
    // Holds at most one entry, because the loop stops at the first settle; callers assert that
    // exactly one arrived.
    std::vector<Wheel3dSettleEvent> settles;
};

// With the defaults this runs about 1800 frames; if nothing settles, the record comes back without
// a settle and the caller's size assertion is what fails.
SpinRecord runUntilSettled(Wheel3dPhysics& wheel, double frame = 1.0 / 60.0,
                           double maxSeconds = 30.0) {
    SpinRecord record;
    // Checking `settles.empty()` in the condition means frames after the settle are never advanced
    // here.
    for (double t = 0; t < maxSeconds && record.settles.empty(); t += frame) {
        Wheel3dAdvanceResult result = wheel.advance(frame);
        record.detents.insert(record.detents.end(), result.detents.begin(), result.detents.end());
        if (result.settled) {
            record.settles.push_back(*result.settled);
        }
    }
    return record;
}

// Slice i is centred at -i*a, so -angle/a is a whole number exactly on a centre. For 8 slices at
// angle -2a the offset is 2, which is slice 2.
bool isOnSliceCentre(const Wheel3dPhysics& wheel, double angle) {
    const double a = kTwoPi / wheel.sliceCount();
    const double offset =
        (std::numbers::pi / 2 - angle - std::numbers::pi / 2) / a;  // centre of slice i at -i*a
    // The 1e-9 tolerance is measured in slice widths, not radians.
    return std::abs(offset - std::round(offset)) < 1e-9;
}

// Thousands of random targeted spins, started from whatever state the previous one left, with
// uneven frame times, drags and reduced motion mixed in: each must end exactly on its target,
// show its slice under the pointer and settle once.
TEST(Wheel3dPhysicsProperty, TargetedSpinsLandExactlyOnTheDrawnSlice) {
    // The fixed seed makes all 4000 spins repeat identically from run to run.
    SeededRandom random(20261214);
    // The offset of 2 keeps the count at the minimum the constructor accepts, since a count of 1
    // throws.
    int sliceCount = 2 + random.nextInt(31);
    Wheel3dPhysics wheel(sliceCount);
    for (int spin = 0; spin < 4000; ++spin) {
        // Changing the count is legal here only because each previous spin ended idle (checked
        // below), and configureSliceCount throws while the wheel moves.
        if (random.nextInt(10) == 0) {
            wheel.configureSliceCount(2 + random.nextInt(31));
        }
        wheel.setReducedMotion(random.nextInt(5) == 0);
        if (random.nextBool()) {
            // A drag of up to 2 rad either way leaves the wheel in the dragging phase. The
            // following flick is therefore also tested as a release from a drag, at an angle that
            // is usually not on a centre.
            wheel.dragBy((random.nextDouble() - 0.5) * 4.0, 0.005 + random.nextDouble() * 0.05);
        }
        const int n = wheel.sliceCount();
        const Wheel3dOutcome outcome = outcomeOf(random.nextInt(n), "spin");
        // Spans ±40 rad/s, past the ±30 clamp, and includes tiny values that the release raises to
        // 5.4.
        const double velocity = (random.nextDouble() - 0.5) * 80.0;
        // Reaches past both ends of 0..1, so out-of-range energy is exercised too.
        const double energy = random.nextDouble() * 1.2 - 0.1;
        const double startAngle = wheel.angle();

        // Under reduced motion, a target already under the pointer settles inside the flick
        // itself; that branch skips the coasting checks.
        Wheel3dAdvanceResult released = wheel.flick(outcome, velocity, energy);
        SpinRecord record;
        if (released.settled) {
            record.settles.push_back(*released.settled);
        } else {
            ASSERT_EQ(wheel.phase(), Wheel3dMotionPhase::coasting);
            const double target = *wheel.targetAngle();
            const double travel = std::abs(target - startAngle);
            // Reduced motion travels less than one turn to the target. Full motion makes at least
            // two extra turns and fewer than seven.
            if (wheel.reducedMotion()) {
                EXPECT_LT(travel, kTwoPi + 1e-9);
            } else {
                EXPECT_GE(travel, 2 * kTwoPi - 1e-9);
                EXPECT_LT(travel, 7 * kTwoPi + 1e-9);
            }
            // The rotor turns the way it was released.
            EXPECT_EQ(target > startAngle, wheel.velocity() > 0);
            while (record.settles.empty()) {
                // About one frame in twenty is 0.25 s, longer than the 12-step cap. The others are
                // 1 to 41 ms, so the steps per call and the carried remainder keep varying.
                const double frame =
                    random.nextInt(20) == 0 ? 0.25 : 0.001 + random.nextDouble() * 0.04;
                Wheel3dAdvanceResult result = wheel.advance(frame);
                record.detents.insert(record.detents.end(), result.detents.begin(),
                                      result.detents.end());
                if (result.settled) {
                    record.settles.push_back(*result.settled);
                    // Exact equality: the settle must land bit-for-bit on the planned target, not
                    // merely near it.
                    EXPECT_EQ(result.settled->angle, target) << "spin " << spin;
                    EXPECT_EQ(result.snapshot.selectedIndex, outcome.sliceIndex);
                }
                // Guards against a spin that never settles; ASSERT ends the test instead of
                // looping forever.
                ASSERT_LT(wheel.clock(), 1e6);
            }
            // Nothing follows the settle.
            for (int i = 0; i < 30; ++i) {
                Wheel3dAdvanceResult after = wheel.advance(1.0 / 60.0);
                EXPECT_FALSE(after.settled.has_value());
                EXPECT_TRUE(after.detents.empty());
            }
        }
        // Covers both branches: a settle returned by the flick, or one collected while advancing.
        ASSERT_EQ(record.settles.size(), 1u) << "spin " << spin;
        const Wheel3dSettleEvent& settle = record.settles.front();
        EXPECT_EQ(settle.outcome, outcome);
        EXPECT_TRUE(settle.targeted);
        // The rotor's resting angle must be the very value reported in the settle.
        EXPECT_EQ(wheel.angle(), settle.angle);
        EXPECT_EQ(wheel.selectedIndexAt(settle.angle), outcome.sliceIndex);
        EXPECT_TRUE(isOnSliceCentre(wheel, settle.angle)) << "spin " << spin;
        EXPECT_EQ(wheel.phase(), Wheel3dMotionPhase::idle);
        // Detents come in crossing order: one slice further each, ending on the winner.
        for (std::size_t i = 1; i < record.detents.size(); ++i) {
            // A positive velocity raises the angle, which brings lower indices under the pointer
            // (selectedIndexAt(a) is 7 for 8 slices). A zero velocity is released as +5.4, so `>=
            // 0` picks the right direction.
            const int step = velocity >= 0 ? -1 : 1;
            EXPECT_EQ(record.detents[i].sliceIndex,
                      ((record.detents[i - 1].sliceIndex + step) % n + n) % n);
        }
        if (!record.detents.empty()) {
            EXPECT_EQ(record.detents.back().sliceIndex, outcome.sliceIndex);
        }
        // Ends the 4000-spin loop at the first spin with any failure, so the report names that
        // spin instead of repeating errors.
        if (HasFailure()) {
            FAIL() << "stopped at spin " << spin;
        }
    }
}

TEST(Wheel3dPhysics, SliceGeometry) {
    Wheel3dPhysics wheel(8);
    const double a = kTwoPi / 8;
    EXPECT_EQ(wheel.selectedIndexAt(0.0), 0);
    // Clockwise turns bring slices 1, 2, 3 under the pointer.
    EXPECT_EQ(wheel.selectedIndexAt(-a), 1);
    EXPECT_EQ(wheel.selectedIndexAt(-2 * a), 2);
    EXPECT_EQ(wheel.selectedIndexAt(a), 7);
    // -24a is three whole turns, so this is the same position as -2a, which is slice 2.
    EXPECT_EQ(wheel.selectedIndexAt(-a * 8 * 3 - 2 * a), 2);
    // Going forward from 0, slice 2's centre at -π/2 is first met at 3π/2; three extra turns add
    // 6π.
    EXPECT_DOUBLE_EQ(wheel.angleForSliceCenter(2, 0.0, 1, 3),
                     -2 * (std::numbers::pi / 4) + kTwoPi + 6 * std::numbers::pi);
    // Going backward from 0 with no extra turns gives the centre at or below the start, -π/2
    // itself.
    EXPECT_DOUBLE_EQ(wheel.angleForSliceCenter(2, 0.0, -1, 0), -2 * (std::numbers::pi / 4));
    EXPECT_DOUBLE_EQ(wheel.angleForSliceCenter(2, 0.0, -1, 1),
                     -2 * (std::numbers::pi / 4) - kTwoPi);
    // Direction 0 picks the centre nearest to nearAngle, here within the tenth turn.
    EXPECT_DOUBLE_EQ(wheel.angleForSliceCenter(2, 10 * kTwoPi, 0),
                     -2 * (std::numbers::pi / 4) + 10 * kTwoPi);
    // Direction 0 ignores extra turns.
    EXPECT_DOUBLE_EQ(wheel.angleForSliceCenter(1, 0.0, 0, 5), -a);
}

TEST(Wheel3dPhysics, TapLikeFlickMakesThreeExtraTurns) {
    Wheel3dPhysics wheel(8);
    const Wheel3dOutcome outcome = outcomeOf(5);
    // A release of 1 rad/s is raised to the 5.4 minimum, and energy 0.24 yields three extra turns.
    const Wheel3dAdvanceResult released = wheel.flick(outcome, 1.0, 0.24);
    EXPECT_EQ(wheel.velocity(), 5.4);
    EXPECT_EQ(released.snapshot.phase, Wheel3dMotionPhase::coasting);
    const double expected = wheel.angleForSliceCenter(5, 0.0, 1, 3);
    EXPECT_EQ(*wheel.targetAngle(), expected);
    // Slice 5's centre, -5π/4, first comes forward at 3π/4; adding 6π gives 6.75π, which lies in
    // [6π, 8π).
    EXPECT_GE(expected, 3 * kTwoPi);
    EXPECT_LT(expected, 4 * kTwoPi);

    SpinRecord record = runUntilSettled(wheel);
    ASSERT_EQ(record.settles.size(), 1u);
    EXPECT_EQ(record.settles[0].angle, expected);
    EXPECT_EQ(record.settles[0].outcome, outcome);
    EXPECT_TRUE(record.settles[0].targeted);
    EXPECT_EQ(wheel.snapshot().selectedIndex, 5);
}

// After a spin every spring of the wheel comes to rest exactly: a snapshot that kept changing by
// ever smaller amounts would keep the screen drawing at rest.
TEST(Wheel3dPhysics, AfterASpinTheSnapshotStopsChanging) {
    // Both motion modes must end with every spring exactly still; snapshot equality is exact, not
    // approximate.
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        Wheel3dPhysics wheel(8);
        wheel.setReducedMotion(reduced);
        wheel.flick(outcomeOf(5), 1.0, 0.24);
        runUntilSettled(wheel);
        Wheel3dSnapshot before = wheel.snapshot();
        int stillFrames = 0;
        // Looks for ten unchanged frames in a row within 3600 frames, one minute at 60 Hz.
        for (int frame = 0; frame < 60 * 60 && stillFrames < 10; ++frame) {
            wheel.advance(1.0 / 60.0);
            const Wheel3dSnapshot after = wheel.snapshot();
            stillFrames = after == before ? stillFrames + 1 : 0;
            before = after;
        }
        EXPECT_EQ(stillFrames, 10) << "still changing a minute after the settle";
    }
}

TEST(Wheel3dPhysics, ReleaseSpeedsAreClampedAndKeepTheirDirection) {
    struct Case {
        double velocity;
        bool reduced;
        double expectedVelocity;
    };
    // Full motion clamps the speed's magnitude to [5.4, 30], and reduced motion caps it at 8. The
    // sign always survives, and 0 is treated as positive.
    for (const Case& c : std::vector<Case>{{-20, false, -20},
                                           {-40, false, -30},
                                           {45, false, 30},
                                           {-1, false, -5.4},
                                           {0, false, 5.4},
                                           {20, true, 8},
                                           {-20, true, -8}}) {
        Wheel3dPhysics wheel(6);
        wheel.setReducedMotion(c.reduced);
        wheel.flick(outcomeOf(3), c.velocity, 0.5);
        EXPECT_EQ(wheel.velocity(), c.expectedVelocity) << c.velocity;
        const double target = *wheel.targetAngle();
        // The target lies on the side of zero the rotor turns toward, since every case starts at
        // angle 0.
        EXPECT_EQ(target < 0, c.expectedVelocity < 0);
        if (c.reduced) {
            EXPECT_LT(std::abs(target), kTwoPi);
        }
        SpinRecord record = runUntilSettled(wheel);
        ASSERT_EQ(record.settles.size(), 1u);
        EXPECT_EQ(record.settles[0].angle, target);
        EXPECT_EQ(wheel.selectedIndexAt(wheel.angle()), 3);
    }
}

TEST(Wheel3dPhysics, ReducedMotionSpinOntoTheRestingSliceSettlesInTheFlick) {
    Wheel3dPhysics wheel(8);
    wheel.setReducedMotion(true);
    // Slice 0 is already under the pointer at angle 0, so under reduced motion there is no travel
    // and the settle comes back from the flick itself.
    const Wheel3dAdvanceResult result = wheel.flick(outcomeOf(0), 20, 1);
    ASSERT_TRUE(result.settled.has_value());
    EXPECT_TRUE(result.settled->targeted);
    EXPECT_EQ(result.settled->outcome, outcomeOf(0));
    EXPECT_EQ(result.settled->angle, 0.0);
    EXPECT_EQ(result.snapshot.phase, Wheel3dMotionPhase::idle);
}

// A rotor resting a rounding error off the centre of the slice it shows, on either side, must
// not make a whole turn to "reach" that slice under reduced motion.
TEST(Wheel3dPhysics, ReducedMotionIgnoresRoundingErrorsAroundTheRestingCentre) {
    // Slice 2 of 8 is centred at -π/2.
    const double centre = -2 * kTwoPi / 8;  // slice 2 of 8
    for (const double error : {1e-12, -1e-12, 3e-15, -3e-15}) {
        for (const double velocity : {6.0, -6.0}) {
            Wheel3dPhysics wheel(8);
            wheel.dragBy(centre + error, 0.1);
            // Confirms that the drag really left the rotor off the centre; even 3e-15 is larger
            // than the spacing between doubles near π/2.
            ASSERT_NE(wheel.angle(), centre);
            wheel.setReducedMotion(true);
            const Wheel3dAdvanceResult result = wheel.flick(outcomeOf(2), velocity, 0.5);
            ASSERT_TRUE(result.settled.has_value()) << error << " " << velocity;
            // No detent, because no slice boundary is crossed on the way to the centre.
            EXPECT_TRUE(result.detents.empty());
            EXPECT_EQ(result.settled->angle, centre);
            EXPECT_EQ(wheel.angle(), centre);
            EXPECT_EQ(result.snapshot.selectedIndex, 2);
        }
    }
}

TEST(Wheel3dPhysics, FreeReleaseSettlesOnTheNearestCentre) {
    {
        Wheel3dPhysics wheel(8);
        // 0.2 rad is under half a slice (about 0.393 for 8 slices), so the nearest centre is slice
        // 0's, at 0.
        wheel.dragBy(0.2, 0.1);
        const double from = wheel.angle();
        // A release this slow skips coasting: the velocity is zeroed and the wheel eases in the
        // settling phase.
        wheel.flick(std::nullopt, 0.05, 0.0);
        EXPECT_EQ(wheel.phase(), Wheel3dMotionPhase::settling);
        EXPECT_EQ(wheel.velocity(), 0.0);
        double elapsed = 0;
        std::optional<Wheel3dSettleEvent> settle;
        while (!settle && elapsed < 1) {
            settle = wheel.advance(kDt).settled;
            elapsed += kDt;
            // The easing goes straight to the nearest centre, without passing it.
            EXPECT_LE(wheel.angle(), from);
            EXPECT_GE(wheel.angle(), 0.0);
        }
        ASSERT_TRUE(settle.has_value());
        // 0.24 s is 28.8 steps: the easing completes in the 29th.
        EXPECT_NEAR(elapsed, 29 * kDt, 1e-9);
        EXPECT_FALSE(settle->targeted);
        // An untargeted settle carries only the slice index, with no label or request id.
        EXPECT_EQ(settle->outcome, (Wheel3dOutcome{0, std::nullopt, std::nullopt}));
        EXPECT_EQ(settle->angle, 0.0);
    }
    {
        Wheel3dPhysics wheel(8);
        wheel.flick(std::nullopt, 2.0, 0.0);
        EXPECT_EQ(wheel.phase(), Wheel3dMotionPhase::coasting);
        // A free release coasts at a constant 4.2 rad/s² deceleration, with no planned target.
        EXPECT_EQ(wheel.deceleration(), 4.2);
        EXPECT_FALSE(wheel.targetAngle().has_value());
        SpinRecord record = runUntilSettled(wheel);
        ASSERT_EQ(record.settles.size(), 1u);
        EXPECT_FALSE(record.settles[0].targeted);
        // Coasting 2 rad/s at 4.2 rad/s^2 travels 2^2 / 8.4 before the settle.
        const int index = record.settles[0].outcome.sliceIndex;
        // 4/8.4 ≈ 0.476 rad is past half a slice, so the rotor settles forward on the centre at a,
        // which is slice 7.
        EXPECT_EQ(index, wheel.selectedIndexAt(4.0 / 8.4));
        EXPECT_EQ(record.settles[0].angle, wheel.angleForSliceCenter(index, 4.0 / 8.4));
    }
}

TEST(Wheel3dPhysics, DetentsComeInCrossingOrder) {
    Wheel3dPhysics wheel(8);
    const double a = kTwoPi / 8;
    const auto indices = [](const Wheel3dAdvanceResult& result) {
        std::vector<int> list;
        for (const auto& detent : result.detents) {
            list.push_back(detent.sliceIndex);
        }
        return list;
    };
    // Going from 0 to -2.6a crosses the boundaries at -0.5a, -1.5a and -2.5a, entering slices 1, 2
    // and 3.
    EXPECT_EQ(indices(wheel.dragBy(-2.6 * a, 0.05)), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(indices(wheel.dragBy(2.6 * a, 0.05)), (std::vector<int>{2, 1, 0}));
    // Moving from 0 to 0.2a stays inside slice 0, so no detent fires.
    EXPECT_EQ(indices(wheel.dragBy(0.2 * a, 0.05)), (std::vector<int>{}));
    // Moving from 0.2a to 0.8a crosses +0.5a and wraps into slice 7.
    const Wheel3dAdvanceResult wrap = wheel.dragBy(0.6 * a, 0.05);
    EXPECT_EQ(indices(wrap), (std::vector<int>{7}));
    // The detent carries the wheel's energy after the drag.
    EXPECT_EQ(wrap.detents[0].energy, wheel.energy());
}

TEST(Wheel3dPhysics, UnusableFrameTimesDoNotStep) {
    // Zero, negative, NaN and infinite frame times are ignored mid-coast: no step runs, the clock
    // stays at 0, and nothing is carried.
    for (const double elapsed : {0.0, -1.0, kNaN, kInf, -kInf}) {
        Wheel3dPhysics wheel(6);
        wheel.flick(std::nullopt, 10, 1);
        const Wheel3dSnapshot before = wheel.snapshot();
        const Wheel3dAdvanceResult result = wheel.advance(elapsed);
        EXPECT_EQ(result.snapshot, before);
        EXPECT_TRUE(result.detents.empty());
        EXPECT_FALSE(result.settled.has_value());
        EXPECT_EQ(wheel.clock(), 0.0);
    }
}

TEST(Wheel3dPhysics, LongFramesRunAtMostTheirClampedSteps) {
    Wheel3dPhysics wheel(6);
    // One second is cut to 12 steps (0.1 s), and the excess is dropped rather than carried.
    wheel.advance(1.0);
    EXPECT_NEAR(wheel.clock(), 12 * kDt, 1e-12);
    EXPECT_NEAR(wheel.accumulator(), 0.0, 1e-15);
    // 0.004 s is under one step (≈0.00833 s), so it is only stored in the accumulator.
    wheel.advance(0.004);
    EXPECT_NEAR(wheel.clock(), 12 * kDt, 1e-12);
    EXPECT_NEAR(wheel.accumulator(), 0.004, 1e-12);
    wheel.advance(0.1);  // 0.104 s: 12 steps, the rest carried
    EXPECT_NEAR(wheel.clock(), 24 * kDt, 1e-12);
    EXPECT_NEAR(wheel.accumulator(), 0.104 - 12 * kDt, 1e-12);
}

TEST(Wheel3dPhysics, VisualAngleLeadsBetweenStepsWithoutPassingTheTarget) {
    Wheel3dPhysics wheel(6);
    // A 0.013 s frame is not a multiple of the step, so a remainder is left after each call and
    // the visual angle must lead the physics angle by it.
    wheel.flick(outcomeOf(2), 12, 0.5);
    const double target = *wheel.targetAngle();
    double previous = wheel.angle();
    while (wheel.phase() == Wheel3dMotionPhase::coasting) {
        wheel.advance(0.013);
        const double visual = wheel.visualAngle();
        EXPECT_GE(visual, wheel.angle());
        EXPECT_LE(visual, target);
        EXPECT_GE(visual, previous);
        previous = visual;
    }
    // Once settled, the lead is gone and the visual angle equals the target exactly.
    EXPECT_EQ(wheel.visualAngle(), target);
}

TEST(Wheel3dPhysics, DragDuringATargetedSpinAbandonsItsOutcome) {
    Wheel3dPhysics wheel(6);
    const Wheel3dOutcome outcome = outcomeOf(4, "abandoned");
    wheel.flick(outcome, 15, 0.8);
    wheel.advance(0.5);
    // Grabbing a coasting rotor stops it dead and drops its target.
    wheel.beginDrag();
    EXPECT_EQ(wheel.phase(), Wheel3dMotionPhase::dragging);
    EXPECT_EQ(wheel.velocity(), 0.0);
    const double held = wheel.angle();
    std::vector<Wheel3dSettleEvent> settles;
    for (int i = 0; i < 120; ++i) {
        // While held, the wheel neither moves nor settles, however long it is advanced.
        if (auto settle = wheel.advance(1.0 / 60).settled) {
            settles.push_back(*settle);
        }
    }
    EXPECT_EQ(wheel.angle(), held);
    // A release at zero speed is a free release, so the single settle is untargeted and is not the
    // abandoned outcome.
    wheel.endDrag(0.0);
    SpinRecord record = runUntilSettled(wheel);
    settles.insert(settles.end(), record.settles.begin(), record.settles.end());
    ASSERT_EQ(settles.size(), 1u);
    EXPECT_FALSE(settles[0].targeted);
    EXPECT_NE(settles[0].outcome, outcome);
}

TEST(Wheel3dPhysics, DragStartsByItselfAndReleasesWithItsVelocity) {
    Wheel3dPhysics wheel(6);
    // dragBy starts a drag by itself; no beginDrag call is needed.
    wheel.dragBy(0.05, 0.01);
    EXPECT_EQ(wheel.phase(), Wheel3dMotionPhase::dragging);
    for (int i = 0; i < 10; ++i) {
        wheel.dragBy(0.1, 0.01);
    }
    // Ten drags of 0.1 rad per 0.01 s amount to 10 rad/s, and the estimate must land between 5 and
    // 10.
    EXPECT_GT(wheel.velocity(), 5.0);
    EXPECT_LE(wheel.velocity(), 10.0);
    const double energy = wheel.energy();
    EXPECT_GT(energy, 0.0);
    // A nullopt velocity releases with the drag's own speed, while the outcome still targets slice
    // 1.
    wheel.endDrag(std::nullopt, outcomeOf(1));
    EXPECT_EQ(wheel.phase(), Wheel3dMotionPhase::coasting);
    // The drag's energy is kept by the release.
    EXPECT_GE(wheel.energy(), energy);
    SpinRecord record = runUntilSettled(wheel);
    ASSERT_EQ(record.settles.size(), 1u);
    EXPECT_EQ(record.settles[0].outcome, outcomeOf(1));
}

TEST(Wheel3dPhysics, SliceCountChangesOnlyWhileIdle) {
    Wheel3dPhysics wheel(8);
    wheel.dragBy(-2 * kTwoPi / 8, 0.1);
    wheel.endDrag(0.0);
    runUntilSettled(wheel);
    EXPECT_EQ(wheel.snapshot().selectedIndex, 2);

    wheel.flick(outcomeOf(1), 10, 0.5);
    // configureSliceCount throws while coasting, and the count stays 8.
    EXPECT_THROW(wheel.configureSliceCount(5), Wheel3dStateError);
    EXPECT_EQ(wheel.sliceCount(), 8);
    EXPECT_NO_THROW(wheel.configureSliceCount(8));  // same count: nothing to do
    runUntilSettled(wheel);

    // Back on slice 2 of 8; with 4 slices the same angle lies in slice 1.
    wheel.dragBy(wheel.angleForSliceCenter(2, wheel.angle()) - wheel.angle(), 0.1);
    wheel.endDrag(0.0);
    runUntilSettled(wheel);
    const double angle = wheel.angle();
    EXPECT_EQ(wheel.snapshot().selectedIndex, 2);
    // The angle is kept as it is; only its reading changes. Slice 2 of 8 sits at -π/2 (plus whole
    // turns), which is slice 1's centre when there are 4 slices of π/2.
    wheel.configureSliceCount(4);
    EXPECT_EQ(wheel.sliceCount(), 4);
    EXPECT_EQ(wheel.angle(), angle);
    EXPECT_EQ(wheel.snapshot().selectedIndex, 1);
}

// The call must throw Error. Argument errors must name the argument and give the message; range
// errors must give the bounds 0..sliceCount-1. Another exception type escapes the helper and fails
// the test. After any rejection, the snapshot, phase and accumulator must be as they were.
template <typename Error, typename Call>
void expectRejected(Wheel3dPhysics& wheel, Call call, const std::string& name,
                    const std::string& message = {}) {
    const Wheel3dSnapshot before = wheel.snapshot();
    const auto phase = wheel.phase();
    const double accumulator = wheel.accumulator();
    try {
        call();
        ADD_FAILURE() << "no error for " << name;
    } catch (const Error& error) {
        if constexpr (std::is_same_v<Error, Wheel3dArgumentError>) {
            EXPECT_EQ(error.name(), name);
            EXPECT_EQ(error.message(), message);
        } else if constexpr (std::is_same_v<Error, Wheel3dRangeError>) {
            EXPECT_EQ(error.name(), name);
            EXPECT_EQ(error.minValue(), 0);
            EXPECT_EQ(error.maxValue(), wheel.sliceCount() - 1);
        }
    }
    EXPECT_EQ(wheel.snapshot(), before) << name;
    EXPECT_EQ(wheel.phase(), phase);
    EXPECT_EQ(wheel.accumulator(), accumulator);
}

TEST(Wheel3dPhysics, ErrorsNameTheArgumentAndLeaveTheStateAlone) {
    Wheel3dPhysics wheel(6);
    wheel.flick(outcomeOf(2), 12, 0.7);
    // 0.3 s is cut to 12 steps with nothing carried; the following 0.004 s leaves a nonzero
    // accumulator, so an unchanged accumulator means something.
    wheel.advance(0.3);
    wheel.advance(0.004);
    using Arg = Wheel3dArgumentError;
    using Range = Wheel3dRangeError;

    expectRejected<Arg>(
        wheel, [&] { wheel.flick(outcomeOf(1), kNaN, 1); }, "angularVelocity", "must be finite");
    expectRejected<Arg>(
        wheel, [&] { wheel.flick(std::nullopt, -kInf, 1); }, "angularVelocity", "must be finite");
    expectRejected<Range>(
        wheel, [&] { wheel.flick(outcomeOf(6), 5, 1); }, "outcome.sliceIndex");
    expectRejected<Range>(
        wheel, [&] { wheel.endDrag(3.0, outcomeOf(-1)); }, "outcome.sliceIndex");
    expectRejected<Arg>(
        wheel, [&] { wheel.dragBy(kNaN, 0.1); }, "deltaRadians", "must be finite");
    for (const double elapsed : {0.0, -0.01, kNaN, kInf}) {
        expectRejected<Arg>(
            wheel, [&] { wheel.dragBy(0.1, elapsed); }, "elapsedSeconds",
            "must be finite and positive");
    }
    expectRejected<Range>(
        wheel, [&] { wheel.angleForSliceCenter(6, 0); }, "sliceIndex");
    expectRejected<Range>(
        wheel, [&] { wheel.angleForSliceCenter(-1, kNaN, 7, -1); }, "sliceIndex");
    expectRejected<Arg>(
        wheel, [&] { wheel.angleForSliceCenter(0, kNaN, 7, -1); }, "nearAngle", "must be finite");
    expectRejected<Arg>(
        wheel, [&] { wheel.angleForSliceCenter(0, 0, 2, -1); }, "direction", "must be -1, 0, or 1");
    expectRejected<Arg>(
        wheel, [&] { wheel.angleForSliceCenter(0, 0, 1, -1); }, "extraTurns",
        "must be non-negative");
    expectRejected<Arg>(
        wheel, [&] { wheel.configureSliceCount(1); }, "value", "must be at least 2");
    EXPECT_THROW(Wheel3dPhysics(1), Wheel3dArgumentError);
}

TEST(Wheel3dPhysics, ReducedMotionQuenchesAndScalesSecondaryMotion) {
    Wheel3dPhysics full(6);
    Wheel3dPhysics reduced(6);
    reduced.setReducedMotion(true);
    full.flick(outcomeOf(1), 8, 1);
    reduced.flick(outcomeOf(1), 8, 1);
    const Wheel3dSnapshot a = full.advance(0.05).snapshot;
    const Wheel3dSnapshot b = reduced.advance(0.05).snapshot;
    EXPECT_TRUE(b.reducedMotion);
    EXPECT_GT(std::abs(a.tiltX), 0.0);
    // Under reduced motion, tilt stays below a tenth of full motion's. The 1e-12 on the pointer
    // check allows for both values being zero.
    EXPECT_LT(std::abs(b.tiltX), std::abs(a.tiltX) * 0.1);
    EXPECT_LT(std::abs(b.pointerOffsetX), std::abs(a.pointerOffsetX) * 0.1 + 1e-12);

    // Turning it on mid-spin quenches what is already moving.
    const Wheel3dSnapshot loud = full.snapshot();
    // setReducedMotion returns a result whose snapshot already shows the springs that were moving
    // cut to under 1%.
    const Wheel3dSnapshot quiet = full.setReducedMotion(true).snapshot;
    ASSERT_GT(std::abs(loud.pointerOffsetX), 0.0);
    EXPECT_LT(std::abs(quiet.pointerOffsetX), std::abs(loud.pointerOffsetX) * 0.01);
}

TEST(Wheel3dPhysics, SnapshotStaysWithinItsLimitsThroughASpin) {
    Wheel3dPhysics wheel(12);
    // A fast, high-energy spin on 12 slices; the 600 frames run for ten seconds.
    wheel.flick(outcomeOf(7), 30, 1);
    for (int i = 0; i < 600; ++i) {
        const Wheel3dSnapshot s = wheel.advance(1.0 / 60).snapshot;
        EXPECT_LE(std::abs(s.pointerDeflection), 0.3);
        EXPECT_LE(std::abs(s.tiltX), 0.17);
        EXPECT_LE(std::abs(s.tiltY), 0.17);
        EXPECT_GE(s.scaleX, 0.895);
        EXPECT_LE(s.scaleX, 1.105);
        EXPECT_GE(s.scaleY, 0.895);
        EXPECT_LE(s.scaleY, 1.105);
        EXPECT_GE(s.scaleZ, 1.0);
        EXPECT_LE(s.scaleZ, 1.28);
        EXPECT_LE(std::abs(s.lift), 0.13);
        EXPECT_LE(std::abs(s.pointerTwist), 0.055);
        EXPECT_GE(s.pointerSquash, 0.0);
        EXPECT_LE(s.pointerSquash, 0.22);
        EXPECT_GE(s.cameraPush, 0.0);
        EXPECT_LE(s.cameraPush, 0.38);
        EXPECT_GE(s.glow, 0.0);
        EXPECT_LE(s.glow, 1.0);
        EXPECT_GE(s.energy, 0.0);
        EXPECT_LE(s.energy, 1.0);
    }
}

}  // namespace
}  // namespace vaylo
