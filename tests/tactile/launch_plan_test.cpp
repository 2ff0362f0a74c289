/*
 * Checks DiceTableView, which turns a camera offset into azimuth and elevation and maps screen
 * swipe directions onto table headings. It also checks DiceLaunchPlan::fromGesture, which combines
 * gesture strength, pickup offset, seed and view into launch numbers, and reducedMotionPlan.
 * Values set by strength alone repeat for every seed, while angle, speed and spin take seeded
 * jitter within ranges.
 */
#include "app/tactile/plans/dice_launch_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vaylo {
namespace {

// Builds a flick of the given strength with speed fixed at 1.0; the default direction is up the
// screen.
GestureStrength launchFlick(double strength, GestureTier tier = GestureTier::medium,
                            GesturePoint direction = {0, -1}) {
    return {GestureKind::flick, tier, strength, 1.0, direction};
}

TEST(DiceTableView, FromCameraOffset) {
    // A camera straight above, at the origin or with a NaN coordinate falls back to the overhead
    // view.
    EXPECT_EQ(DiceTableView::fromCameraOffset(0, 10, 0), DiceTableView::overhead());
    EXPECT_EQ(DiceTableView::fromCameraOffset(0, 0, 0), DiceTableView::overhead());
    EXPECT_EQ(DiceTableView::fromCameraOffset(std::nan(""), 1, 0), DiceTableView::overhead());
    // A horizontal distance of 5 and a height of 5 give elevation pi/4; an offset along +x gives
    // azimuth pi/2.
    const auto side = DiceTableView::fromCameraOffset(5, 5, 0);
    EXPECT_NEAR(side.azimuth, std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(side.elevation, std::numbers::pi / 4, 1e-12);
    // Below the table counts as level.
    EXPECT_EQ(DiceTableView::fromCameraOffset(0, -3, 4).elevation, 0.0);
}

TEST(DiceTableView, ScreenSwipesBecomeTableHeadings) {
    const DiceTableView front{0.0, std::numbers::pi / 4};
    // From the front, an upward swipe heads away from the viewer at -pi/2, and a rightward swipe
    // heads along 0.
    EXPECT_NEAR(front.planarAngleFor({0, -1}), -std::numbers::pi / 2,
                1e-12);  // away from the viewer
    EXPECT_NEAR(front.planarAngleFor({1, 0}), 0.0, 1e-12);
    EXPECT_NEAR(DiceTableView::overhead().planarAngleFor({0, -1}), -std::numbers::pi / 2, 1e-12);
    // Orbited to the +x side: up the screen now throws toward -x.
    const DiceTableView east{std::numbers::pi / 2, std::numbers::pi / 4};
    EXPECT_NEAR(std::cos(east.planarAngleFor({0, -1})), -1.0, 1e-12);
    // A level camera stretches the vertical component by 5 (k floored at 0.2), not infinity.
    const DiceTableView level{0.0, 0.0};
    // At zero elevation the vertical swipe component is divided by k floored at 0.2, so (1, -1)
    // becomes (1, -5).
    EXPECT_NEAR(level.planarAngleFor({1, -1}), std::atan2(-5.0, 1.0), 1e-12);
}

TEST(DiceLaunchPlan, NumbersByStrengthAndTier) {
    const auto view = DiceTableView::overhead();
    // Seeds include a large value, and each seed must reproduce the fixed values and stay within
    // the jitter ranges.
    for (std::int64_t seed : {0LL, 1LL, 2147483646LL}) {
        const auto tap = DiceLaunchPlan::fromGesture(GestureStrength::tap(), {}, seed, view);
        EXPECT_EQ(tap.lift, 4.2);
        EXPECT_EQ(tap.upSpeed, 12.0);
        EXPECT_EQ(tap.bounces, 1);
        EXPECT_EQ(tap.energy, 0.06);
        EXPECT_GE(tap.speed, 4.0);
        EXPECT_LT(tap.speed, 5.0);
        EXPECT_GE(tap.spin, 9.0);
        EXPECT_LT(tap.spin, 12.0);
        EXPECT_LE(std::abs(tap.angle + std::numbers::pi / 2), 0.35);

        // Strength above 1 plans like 1; below 0 like 0.
        const auto full = DiceLaunchPlan::fromGesture(launchFlick(1.7), {}, seed, view);
        EXPECT_EQ(full.strength, 1.0);
        // Lift is 4.3 + 1.2 * s^1.15, giving 5.5 at full strength and 4.3 at none; bounces are
        // round(5 * s) + 1, giving 6 and 1.
        EXPECT_DOUBLE_EQ(full.lift, 5.5);
        EXPECT_DOUBLE_EQ(full.upSpeed, 30.0);
        EXPECT_EQ(full.bounces, 6);
        EXPECT_DOUBLE_EQ(full.energy, 1.0);
        EXPECT_GE(full.speed, 32.0);
        EXPECT_LT(full.speed, 32.8);
        EXPECT_GE(full.spin, 41.0);
        EXPECT_LT(full.spin, 44.0);
        EXPECT_LE(std::abs(full.angle + std::numbers::pi / 2), 0.22);

        const auto none = DiceLaunchPlan::fromGesture(launchFlick(-0.2), {}, seed, view);
        EXPECT_EQ(none.strength, 0.0);
        EXPECT_EQ(none.bounces, 1);
        EXPECT_DOUBLE_EQ(none.energy, 0.1);
        EXPECT_DOUBLE_EQ(none.lift, 4.3);
        EXPECT_GE(none.speed, 12.0);
        EXPECT_LT(none.speed, 12.8);
    }
    // Bounces: 5 s rounded half up, plus 1.
    EXPECT_EQ(DiceLaunchPlan::fromGesture(launchFlick(0.5), {}, 3, view).bounces, 4);   // 2.5 -> 3
    EXPECT_EQ(DiceLaunchPlan::fromGesture(launchFlick(0.29), {}, 3, view).bounces, 2);  // 1.45 -> 1
    const auto half = DiceLaunchPlan::fromGesture(launchFlick(0.5), {}, 3, view);
    // 0.5^1.15 is about 0.4506, so the lift is about 4.841.
    EXPECT_NEAR(half.lift, 4.3 + 1.2 * std::pow(0.5, 1.15), 1e-12);
}

TEST(DiceLaunchPlan, SeedDecidesOnlyTheRandomParts) {
    const auto view = DiceTableView::fromCameraOffset(3, 6, 8);
    const auto a = DiceLaunchPlan::fromGesture(launchFlick(0.6), {0.2, -0.4}, 77, view);
    // Identical inputs with an identical seed give an identical plan.
    EXPECT_EQ(a, DiceLaunchPlan::fromGesture(launchFlick(0.6), {0.2, -0.4}, 77, view));
    const auto b = DiceLaunchPlan::fromGesture(launchFlick(0.6), {0.2, -0.4}, 78, view);
    // A different seed changes only the random parts; lift, upward speed, offsets and bounces stay
    // the same.
    EXPECT_NE(a.angle, b.angle);
    EXPECT_NE(a.speed, b.speed);
    EXPECT_EQ(a.lift, b.lift);
    EXPECT_EQ(a.upSpeed, b.upSpeed);
    EXPECT_EQ(a.offsetX, b.offsetX);
    EXPECT_EQ(a.bounces, b.bounces);
    // Pickup offsets are clamped to the unit square before scaling.
    const auto far = DiceLaunchPlan::fromGesture(launchFlick(0.6), {2, -3}, 77, view);
    // {2, -3} clamps to {1, -1} and scales by 5.5 in x and 3.8 in z.
    EXPECT_DOUBLE_EQ(far.offsetX, 5.5);
    EXPECT_DOUBLE_EQ(far.offsetZ, -3.8);
    EXPECT_DOUBLE_EQ(a.offsetX, 5.5 * 0.2);
    EXPECT_DOUBLE_EQ(a.offsetZ, 3.8 * -0.4);
    // NaN strength plans as none rather than reaching the bounce count.
    EXPECT_EQ(DiceLaunchPlan::fromGesture(launchFlick(std::nan("")), {}, 1, view).bounces, 1);
}

TEST(DiceLaunchPlan, ReducedMotionKeepsHeadingAndOffsets) {
    DiceLaunchPlan plan;
    plan.strength = 0.7;
    plan.angle = 1.2;
    plan.offsetX = 0.5;
    plan.offsetZ = -0.3;
    plan.bounces = 4;
    plan.energy = 0.8;
    const auto gentle = reducedMotionPlan(plan);
    // The expected value is a positional aggregate, so it follows DiceLaunchPlan's declared field
    // order. The strength, angle and offsets from the input reappear in it, and bounces drop to 0.
    const DiceLaunchPlan expected{0.7, 8.0, 0.8, 12.0, 5.0, 0.5, -0.3, 1.2, 0, 0.0};
    EXPECT_EQ(gentle, expected);
}

}  // namespace
}  // namespace vaylo
