// How the dice leave the hand: drop height, speeds, spin, launch point, heading, the impacts a
// run should show and how strongly it is presented. All randomness comes from a generator seeded
// with the ticket's presentation seed, so one ticket gives one plan for one gesture and view.
#pragma once

#include "app/tactile/gesture.h"
#include "app/tactile/plans/dice_table_view.h"

#include <cstdint>

namespace vaylo {

struct DiceLaunchPlan {
    double strength = 0.0;  // 0..1
    double lift = 0.0;      // launch height of the dice centres above the table
    double speed = 0.0;     // horizontal speed along the heading
    double upSpeed = 0.0;   // vertical launch speed
    double spin = 0.0;      // angular speed scale
    double offsetX = 0.0;   // launch centre on the table
    double offsetZ = 0.0;
    double angle = 0.0;   // heading: the throw goes along (cos angle, 0, sin angle)
    int bounces = 0;      // impacts a run should show before it may end
    double energy = 0.0;  // presentation only (camera shake); not simulated

    // pickup: offset of held dice, each axis clamped to -1..1 (zero when not held).
    static DiceLaunchPlan fromGesture(const GestureStrength& gesture, const GesturePoint& pickup,
                                      std::int64_t seed, const DiceTableView& view);

    bool operator==(const DiceLaunchPlan&) const = default;
};

// The gentle plan used under reduced motion: keeps strength, offsets and heading.
DiceLaunchPlan reducedMotionPlan(const DiceLaunchPlan& plan);

}  // namespace vaylo
