/*
 * Tests the numbers a coin flip is built from, one function at a time, without stepping a world.
 * Covered are launch plans from gestures, launch velocities, per-try seeds and spins, step limits,
 * face reading, impact recording, sandbox tosses, the collider tables, and the clamping of
 * unusable gesture values.
 */
#include "app/tactile/plans/coin_flip_plan.h"
#include "app/tactile/plans/coin_flip_planner.h"
#include "app/tactile/plans/throw_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace vaylo {
namespace {

// A medium flick with a fixed fourth field; only strength and direction vary between cases.
GestureStrength coinFlick(double strength, GesturePoint direction = {0, -1}) {
    return {GestureKind::flick, GestureTier::medium, strength, 1.0, direction};
}

TEST(CoinLaunchPlan, NumbersByGesture) {
    // The checks must hold for every seed, including the top of the range. So the seeded parts are
    // only bounded: for a tap, |vx| ≤ 0.08 and vy lies in [1.558·1.75, 1.558·2.25).
    for (std::int64_t seed : {0LL, 17LL, 2147483646LL}) {
        const auto tap = CoinLaunchPlan::fromGesture(
            {GestureKind::tap, GestureTier::tap, 0.08, 0, {1, 0}}, seed);
        EXPECT_EQ(tap.vz, 0.24);
        EXPECT_EQ(tap.energy, 0.06);
        EXPECT_EQ(tap.bounces, 1);
        EXPECT_LE(std::abs(tap.vx), 0.08);
        EXPECT_GE(tap.vy, 1.558 * 1.75);
        EXPECT_LT(tap.vy, 1.558 * 2.25);

        const auto full = CoinLaunchPlan::fromGesture(coinFlick(1.0), seed);
        EXPECT_NEAR(full.vy, 13.7, 1e-12);
        EXPECT_LE(std::abs(full.vx), 0.14);
        EXPECT_DOUBLE_EQ(full.energy, 1.0);
        EXPECT_EQ(full.bounces, 5);
        EXPECT_EQ(full, CoinLaunchPlan::fromGesture(coinFlick(1.0), seed));
    }
    // Bounces grow with strength: 0.3 gives 2, 0.375 and 0.5 give 3, and 1.0 gives 5, while a tap
    // gives 1.
    EXPECT_EQ(CoinLaunchPlan::fromGesture(coinFlick(0.5), 1).bounces, 3);
    EXPECT_EQ(CoinLaunchPlan::fromGesture(coinFlick(0.375), 1).bounces, 3);  // 1.5 rounds up
    EXPECT_EQ(CoinLaunchPlan::fromGesture(coinFlick(0.3), 1).bounces, 2);
    // Straight down the screen is clamped to up = -0.35.
    const double length = 2.2 + 11.5 * std::pow(0.6, 1.35);
    EXPECT_NEAR(CoinLaunchPlan::fromGesture(coinFlick(0.6, {0, 1}), 1).vy, 0.703 * length, 1e-12);
}

TEST(CoinLaunchPlan, LaunchVelocitiesFollowSpinSignAndScale) {
    CoinLaunchPlan plan;
    plan.vx = 0.5;
    plan.vy = 8;
    plan.vz = 2;
    plan.spin = 10;
    const auto v = coinLaunchVelocities(plan, -1, 1.15);
    EXPECT_EQ(v.linear, (physics::Vec3{0.5, 8, -2}));
    // Linear z takes the spin sign, giving -2. Angular x and z scale with spin·scale, and angular
    // y is 1.7·vx = 0.85.
    EXPECT_EQ(v.angular, (physics::Vec3{0.35 * 10 * 1.15, 1.7 * 0.5, 10 * 1.15}));
}

TEST(CoinTries, SeedsSignsAndScales) {
    const auto first = coinTryConfig(12, 0);
    const auto second = coinTryConfig(12, 1);
    EXPECT_EQ(first.spinSign, 1);
    EXPECT_EQ(second.spinSign, -1);  // 12 + 7919 is odd
    // Spin scale grows by 0.15 per try, so try 23 gets 4.45.
    EXPECT_NEAR(coinTryConfig(12, 23).spinScale, 1 + 0.15 * 23, 1e-12);
    // Near the top of the seed range the sum needs 64 bits and keeps its parity.
    const auto top = coinTryConfig(2147483646, 23);
    // 2147483646 + 23·7919 = 2147665783, which is past the 32-bit signed maximum. The sum is odd,
    // so the sign is -1, as with 12 + 7919.
    EXPECT_EQ(top.seed, 2147483646LL + 23LL * 7919LL);
    EXPECT_EQ(top.spinSign, -1);
}

TEST(CoinFlip, LimitsFaceAndImpacts) {
    // The step limit rises with strength, from 309 at 0 to 474 at 1.
    EXPECT_EQ(coinStepLimit(0.0), 309);
    EXPECT_EQ(coinStepLimit(1.0), 474);
    EXPECT_TRUE(coinFaceIsHeads(physics::Quat()));
    EXPECT_FALSE(coinFaceIsHeads(physics::Quat(1, 0, 0, 0)));  // half turn about x
    // On its edge (local +y horizontal) counts as heads.
    const double h = std::sqrt(0.5);
    EXPECT_TRUE(coinFaceIsHeads(physics::Quat(0, 0, h, h)));

    CoinImpactRecorder recorder;
    // Offers are stored one step later and as absolute speeds: (-1.0, step 0) becomes {1, 1.0},
    // and (0.55, step 6) becomes {7, 0.55}. A faster impact at step 5 does not replace the kept
    // one, and 0.54 falls below the speed floor however far apart it is.
    EXPECT_TRUE(recorder.offer(-1.0, 0));
    EXPECT_FALSE(recorder.offer(2.0, 5));  // 5 steps apart: only the first
    EXPECT_TRUE(recorder.offer(0.55, 6));  // 6 steps apart: both
    EXPECT_FALSE(recorder.offer(0.54, 40));
    const std::vector<CoinFlipImpact> expected{{1, 1.0}, {7, 0.55}};
    EXPECT_EQ(recorder.impacts(), expected);
}

TEST(CoinFlip, SandboxTossDirections) {
    // One generator serves both tosses, so the second toss draws after the first.
    SeededRandom random(3);
    const auto tap = sandboxCoinToss(GestureStrength::tap(), random);
    EXPECT_EQ(tap.linear.y, 1.6f);
    const auto up = sandboxCoinToss(coinFlick(1.0), random);
    EXPECT_NEAR(up.linear.z, -3.2, 1e-6);  // a flick up the screen goes toward -z
    EXPECT_NEAR(up.linear.y, 6.4, 1e-6);
    // Only the size is checked, because the spin's sign comes from the random draw.
    EXPECT_NEAR(std::abs(up.angular.z), 9.2, 1e-6);
}

TEST(CoinRoom, ColliderTables) {
    const auto& room = coinRoomColliders();
    // This box sits at y = 9.5, a point the room-inside test counts as outside.
    EXPECT_EQ(room[5].position, (physics::Vec3{0, 9.5, 0}));
    // Inner faces bound the room: x to ±3.4, z to ±2.9, floor top at 0.
    EXPECT_NEAR(room[2].position.x - room[2].halfExtents.x, 3.4, 1e-6);
    EXPECT_NEAR(room[4].position.z - room[4].halfExtents.z, 2.9, 1e-6);
    EXPECT_NEAR(room[0].position.y + room[0].halfExtents.y, 0.0, 1e-6);
    EXPECT_EQ(coinLauncherColliders()[3].halfExtents, (physics::Vec3{0.36, 0.03625, 0.36}));
}

}  // namespace
}  // namespace vaylo

namespace vaylo {
namespace {

// NaN and -inf strengths clamp to 0, while 1e300 and inf clamp to 1. Any non-finite direction
// falls back to straight up. The fourth field is inf here and 0.0 in `up`, yet the plans still
// match.
TEST(CoinFlip, UnusableGestureValuesPlanAsClampedStrengthAndStraightUp) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const GestureStrength up{GestureKind::flick, GestureTier::hard, 1.0, 0.0, {0.0, -1.0}};
    const struct {
        double strength;
        GesturePoint direction;
        double expectedStrength;
    } cases[] = {{nan, {nan, nan}, 0.0},
                 {1e300, {inf, -inf}, 1.0},
                 {inf, {0.0, nan}, 1.0},
                 {-inf, {nan, -1.0}, 0.0}};
    for (const auto& c : cases) {
        const GestureStrength g{GestureKind::flick, GestureTier::hard, c.strength, inf,
                                c.direction};
        GestureStrength same = up;
        same.strength = c.expectedStrength;
        const CoinLaunchPlan plan = CoinLaunchPlan::fromGesture(g, 42);
        EXPECT_EQ(plan, CoinLaunchPlan::fromGesture(same, 42)) << c.strength;
        for (double v : {plan.vx, plan.vy, plan.vz, plan.spin, plan.energy})
            EXPECT_TRUE(std::isfinite(v));
        // Two generators with the same seed give both calls the same random sequence, so the
        // tosses can be compared exactly.
        SeededRandom a(7), b(7);
        EXPECT_EQ(sandboxCoinToss(g, a), sandboxCoinToss(same, b));
    }
}

// The floor top is at 0, the walls are at x ±3.4 and z ±2.9, and the box at y = 9.5 lies outside.
// So slightly below the floor, just past a wall, that point and NaN all count as outside.
TEST(CoinFlip, TheRoomsInsideIsWhereACoinMayBe) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        physics::Vec3 at;
        bool inside;
    } cases[] = {{{0, 0.088, 0}, true}, {{3.3, 5, -2.8}, true}, {{0, -0.01, 0}, false},
                 {{0, -3.0, 0}, false}, {{3.45, 1, 0}, false},  {{0, 1, -2.95}, false},
                 {{0, 9.5, 0}, false},  {{nan, 1, 0}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(coinInsideRoom(c.at), c.inside) << c.at.x << " " << c.at.y << " " << c.at.z;
}

}  // namespace
}  // namespace vaylo
