/*
 * Turns a gesture and a pickup point into a dice launch plan, drawing from a generator seeded by
 * seed. The same gesture, pickup, seed and view therefore always give the same plan.
 * reducedMotionPlan keeps a plan's strength, offsets and angle, and replaces its motion with fixed
 * gentle values and no bounces or shake.
 */
#include "app/tactile/plans/dice_launch_plan.h"

#include "toolkit/core/seeded_random.h"

#include <algorithm>
#include <cmath>

namespace vaylo {

DiceLaunchPlan DiceLaunchPlan::fromGesture(const GestureStrength& gesture,
                                           const GesturePoint& pickup, std::int64_t seed,
                                           const DiceTableView& view) {
    SeededRandom random(static_cast<std::uint64_t>(seed));
    // NaN would survive the clamp and reach the integer bounce count; it plans as no strength.
    const double s = std::isnan(gesture.strength) ? 0.0 : std::clamp(gesture.strength, 0.0, 1.0);
    const bool tap = gesture.tier == GestureTier::tap;
    const double heading = view.planarAngleFor(gesture.direction);
    // r1 is drawn before the tier branch, so both tiers take their angle jitter from the first
    // draw.
    const double r1 = random.nextDouble();
    const double px = std::clamp(pickup.x, -1.0, 1.0);
    const double py = std::clamp(pickup.y, -1.0, 1.0);

    DiceLaunchPlan plan;
    plan.strength = s;
    if (tap) {
        const double r2 = random.nextDouble();
        const double r3 = random.nextDouble();
        plan.lift = 4.2;
        plan.speed = 4.0 + r2;
        plan.upSpeed = 12.0;
        plan.spin = 9.0 + 3.0 * r3;
        plan.bounces = 1;
        plan.energy = 0.06;
    } else {
        // The s == 1 case gives exactly 1. Example: s 0.5 gives t ≈ 0.451, so speed ≈ 12 + 9.01 +
        // 0.8 * r2.
        const double t = s == 1.0 ? 1.0 : std::pow(s, 1.15);
        const double r2 = random.nextDouble();
        const double r3 = random.nextDouble();
        plan.lift = 4.3 + 1.2 * t;
        plan.speed = 12.0 + 20.0 * t + 0.8 * r2;
        plan.upSpeed = 16.0 + 14.0 * t;
        plan.spin = 13.0 + 28.0 * t + 3.0 * r3;
        // std::round rounds halves away from zero, so s 0.5 gives round(2.5) + 1 = 4 bounces; the
        // range is 1..6.
        plan.bounces = static_cast<int>(std::round(5.0 * s)) + 1;
        plan.energy = 0.1 + 0.9 * s;
    }
    // The pickup, clamped to -1..1 on each axis, maps to offsets within ±5.5 and ±3.8.
    plan.offsetX = 5.5 * px;
    plan.offsetZ = 3.8 * py;
    // When r1 lies in 0..1, the heading is jittered by up to ±0.35 for a tap and ±0.22 otherwise.
    plan.angle = heading + (2.0 * r1 - 1.0) * (tap ? 0.35 : 0.22);
    return plan;
}

DiceLaunchPlan reducedMotionPlan(const DiceLaunchPlan& plan) {
    DiceLaunchPlan gentle = plan;
    gentle.lift = 8.0;
    gentle.speed = 0.8;
    gentle.upSpeed = 12.0;
    gentle.spin = 5.0;
    gentle.bounces = 0;
    gentle.energy = 0.0;
    return gentle;
}

}  // namespace vaylo
