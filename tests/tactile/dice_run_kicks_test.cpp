/*
 * Checks how a launch plan becomes initial physics states for the dice, how many simulation steps
 * a run gets, and the corrective kicks tiltFix, landingNudge and tiltRescue. Every random choice
 * comes from SeededRandom, so each case repeats exactly, and throwPlan supplies one fixed heading
 * along +z for the launch tests. The checks bound positions and velocities, require that forced
 * faces end up on top, count the random draws used per die, and require that kicks stay finite
 * over the table centre.
 */
#include "app/tactile/plans/dice_run_kicks.h"

#include "app/tactile/plans/dice_sizing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vaylo {
namespace {

using K = DieKind;

// Heading pi/2 makes the throw run along +z and the across direction -x. The offset (1, -2) is the
// launch origin that the position bounds below are measured from.
DiceLaunchPlan throwPlan() {
    DiceLaunchPlan plan;
    plan.strength = 0.5;
    plan.lift = 5.0;
    plan.speed = 20.0;
    plan.upSpeed = 20.0;
    plan.spin = 25.0;
    plan.offsetX = 1.0;
    plan.offsetZ = -2.0;
    plan.angle = std::numbers::pi / 2;  // toward +z; across is -x
    plan.bounces = 3;
    return plan;
}

TEST(DiceLaunchStates, FreeThrowOfOneDie) {
    SeededRandom random(11);
    const auto states =
        diceLaunchStates(DiceSpec::d20(), throwPlan(), random, std::nullopt, false, 1.0, false);
    // A d20 spec holds one die, so one state comes back.
    ASSERT_EQ(states.size(), 1u);
    const auto& s = states[0];
    // Up to 1.2 across the throw from the offset plus up to 0.5 of jitter.
    EXPECT_LE(std::abs(s.position.x - 1.0), 1.7);
    EXPECT_LE(std::abs(s.position.z + 2.0), 0.5);
    // The start height runs from lift (5) up to just under 6.5.
    EXPECT_GE(s.position.y, 5.0);
    EXPECT_LT(s.position.y, 6.5);
    // Forward speed is at least 0.7 of plan.speed, which gives 14 here, less a small float margin.
    EXPECT_GT(s.velocity.z, 20.0 * 0.7 - 1e-4);  // along the throw
    EXPECT_EQ(s.velocity.y, 20.0f);              // a free throw goes up
    // 8.5 is the d20 scale that dieScale reports in the die kind tests.
    EXPECT_EQ(s.scale, 8.5);
    EXPECT_EQ(s.linearDamping, 0.4);
    // Thirteen draws per die, in a fixed order: the next draw is the 14th.
    SeededRandom reference(11);
    for (int i = 0; i < 13; ++i)
        reference.nextDouble();
    EXPECT_EQ(random.nextU64(), reference.nextU64());
}

TEST(DiceLaunchStates, ClusterTicketStartsAndReducedMotion) {
    // With faces supplied, each die starts at its cluster offset around the plan offset, is
    // oriented so the requested face is up, and falls instead of rising.
    const auto spec = DiceSpec::mixed({K::d6, K::d12, K::d20});
    const std::vector<int> faces{4, 11, 17};
    SeededRandom random(3);
    const auto onFaces = diceLaunchStates(spec, throwPlan(), random, faces, false, 0.02, false);
    for (int i = 0; i < 3; ++i) {
        const auto& s = onFaces[static_cast<std::size_t>(i)];
        const auto offset = diceClusterOffset(spec, i);
        // Angle pi/2: across (-1, 0, 0) times offset x, along (0, 0, 1) times offset z.
        EXPECT_NEAR(s.position.x, 1.0 - offset.x, 0.09 + 1e-5);
        EXPECT_NEAR(s.position.z, -2.0 + offset.z, 0.09 + 1e-5);
        EXPECT_EQ(dieFaceUp(spec.dice()[static_cast<std::size_t>(i)], s.orientation),
                  faces[static_cast<std::size_t>(i)]);
        EXPECT_EQ(s.velocity.y, -6.0f);  // min(20 * 0.55, 6), downwards
        EXPECT_GE(s.position.y, 2.75);   // min(5 * 0.55, 9)
    }

    // The same seed with the fifth argument true gives a gentler drop: downward speed 2, a lower
    // start and spin bounded by 0.125.
    SeededRandom gentleRandom(3);
    const auto gentle = diceLaunchStates(spec, throwPlan(), gentleRandom, faces, true, 0.01, false);
    EXPECT_EQ(gentle[0].velocity.y, -2.0f);
    EXPECT_LT(gentle[0].position.y, 4.7);
    EXPECT_LE(std::abs(gentle[0].angularVelocity.x), 0.5 * 0.25 + 1e-6);  // spin capped at 0.6

    // A reduced-motion plan with the last flag set drops at 12 and uses angular damping 0.85.
    SeededRandom reducedRandom(3);
    const auto reduced = diceLaunchStates(spec, reducedMotionPlan(throwPlan()), reducedRandom,
                                          std::nullopt, false, 1.0, true);
    EXPECT_EQ(reduced[1].velocity.y, -12.0f);
    EXPECT_EQ(reduced[1].angularDamping, 0.85);

    // A seed gives one launch.
    SeededRandom again(3);
    // Same seed and same inputs must give identical states for every die.
    const auto repeat = diceLaunchStates(spec, throwPlan(), again, faces, false, 0.02, false);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(repeat[i].position, onFaces[i].position);
        EXPECT_EQ(repeat[i].orientation, onFaces[i].orientation);
        EXPECT_EQ(repeat[i].angularVelocity, onFaces[i].angularVelocity);
    }
}

TEST(DiceRunLimits, StepsBySecondsAndMotion) {
    struct Case {
        double strength;
        bool reduced;
        DiceRunLimits limits;
    };
    // Max steps rise from 270 at strength 0 to 450 at strength 1, and the assist start rises from
    // 141 to 183. The settle minimum stays 36 unless motion is reduced, which shrinks all three
    // (96, 15, 27).
    const Case cases[] = {
        {0.0, false, {270, 36, 141}}, {1.0, false, {450, 36, 183}}, {0.7, true, {96, 15, 27}}};
    for (const auto& c : cases) {
        const auto limits = diceRunLimits(c.strength, c.reduced);
        EXPECT_EQ(limits.maxSteps, c.limits.maxSteps) << c.strength;
        EXPECT_EQ(limits.minSettleSteps, c.limits.minSettleSteps) << c.strength;
        EXPECT_EQ(limits.assistStartStep, c.limits.assistStartStep) << c.strength;
    }
}

TEST(DieKicks, TiltFixTurnsTheUpFaceLevelAndHopsAway) {
    const double a = 0.3;
    // The up vector is tilted 0.3 rad toward +x about the z axis.
    const physics::Vec3 up{std::sin(a), std::cos(a), 0.0};
    const auto fix = tiltFix(up, {3, 1, 0}, {}, 0.0);
    // At x = 3 the hop points back toward the centre at speed 2.5, with a fixed upward speed of 7.
    EXPECT_NEAR(fix.velocity.x, -2.5, 1e-6);
    EXPECT_EQ(fix.velocity.y, 7.0f);
    EXPECT_NEAR(fix.positionDelta.x, -0.04, 1e-7);
    // A tilt of 0.3 turns at 0.3 * 100 / 14, about 2.14 rad/s.
    EXPECT_NEAR(fix.angularVelocity.z, a * 100 / 14, 1e-5);
    // Over the table centre the throw's reverse gives the hop; a die close by pushes it away.
    const auto centred = tiltFix(up, {0, 1, 0}, {{0, 1, 2}}, 0.0);
    ASSERT_TRUE(centred.velocity.isFinite());
    // The expected hop direction (-1, -1.5) has length about 1.803, so x is about -1.387 and z
    // about -2.080.
    const double norm = std::hypot(-1.0, -1.5);
    EXPECT_NEAR(centred.velocity.x, 2.5 * -1.0 / norm, 1e-6);
    EXPECT_NEAR(centred.velocity.z, 2.5 * -1.5 / norm, 1e-6);
    // A nearly level die still turns at the floor rate of 1.5.
    const auto level = tiltFix({0.001, 1, 0}, {3, 1, 0}, {}, 0.0);
    // 0.001 * 100 / 14 is about 0.007, well below the floor of 1.5.
    EXPECT_NEAR(level.angularVelocity.z, 1.5, 1e-5);
}

TEST(DieKicks, NudgeAndRescueStayFiniteOverTheCentre) {
    SeededRandom random(9);
    // A die 8 above the centre with heading 0 gets a fixed push of -5.2 in x and a drop of 5.5.
    const auto nudge = landingNudge({0, 8, 0}, 0.0, random);
    EXPECT_NEAR(nudge.velocity.x, -5.2, 1e-6);
    EXPECT_EQ(nudge.velocity.y, -5.5f);
    const auto rescue = tiltRescue({0, 0.5, 0}, std::numbers::pi / 2, random);
    ASSERT_TRUE(rescue.velocity.isFinite());
    // Heading pi/2 makes the rescue push toward -z at about 1.6, give or take 0.5, with a fixed
    // upward speed of 2.2.
    EXPECT_NEAR(rescue.velocity.z, -1.6, 0.5 + 1e-6);
    EXPECT_EQ(rescue.velocity.y, 2.2f);
    EXPECT_LE(std::abs(rescue.angularVelocity.y), 3.5);
}

}  // namespace
}  // namespace vaylo
