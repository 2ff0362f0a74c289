// The dice stage's planning of an interactive throw: one free simulated run (no search for a run
// that ends on the ticket's faces; the stage's replay blend steers the dice there), planned on a
// pool thread from a copy of its inputs under the dice deadline (planDiceThrowOnWorker).
//
// Threading: any thread.
#pragma once

#include "app/tactile/dice_roll_outcome.h"
#include "app/tactile/dice_spec.h"
#include "app/tactile/plans/dice_launch_plan.h"
#include "app/tactile/plans/dice_roll_trajectory.h"
#include "app/tactile/plans/plan_cancel_token.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace vaylo {

// Everything the worker needs, copied: it shares nothing with the stage.
struct InteractiveDicePlanPayload {
    DiceLaunchPlan plan;
    std::int64_t presentationSeed = 0;
    bool reducedMotion = false;
    DiceSpec spec;
    DiceRollOutcome ticketOutcome;
    // Presentation only, never read by the planner: the camera's azimuth over the table
    // (DiceTableView) that resting numerals are turned to read upright from; none: as they land.
    std::optional<double> cameraAzimuth;
};

// planDiceRoll of the payload with the search for the ticket's faces off.
DiceRollTrajectory planInteractiveDiceRoll(const InteractiveDicePlanPayload& payload,
                                           const PlanCancelToken* cancel = nullptr);

// The planning of one throw: planInteractiveDiceRoll, or a test's stand-in.
using InteractiveDicePlanner =
    std::function<DiceRollTrajectory(const InteractiveDicePlanPayload&, const PlanCancelToken*)>;

}  // namespace vaylo
