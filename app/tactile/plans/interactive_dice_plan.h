// The dice stage's planning of an interactive throw: one free simulated run (no search for a run
// that ends on the ticket's faces; the stage's replay blend steers the dice there), planned on a
// pool thread from a copy of its inputs under the dice deadline.
//
// Threading: planInteractiveDiceRoll runs on any thread. planInteractiveDiceRollOnWorker is
// called and awaited on the UI thread; the scheduler must outlive the await.
#pragma once

#include "app/tactile/dice_roll_outcome.h"
#include "app/tactile/dice_spec.h"
#include "app/tactile/plans/dice_launch_plan.h"
#include "app/tactile/plans/dice_roll_trajectory.h"
#include "app/tactile/plans/plan_cancel_token.h"
#include "toolkit/base/scheduler.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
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

using InteractiveDicePlanner =
    std::function<DiceRollTrajectory(const InteractiveDicePlanPayload&, const PlanCancelToken*)>;

// Runs the planner (planInteractiveDiceRoll unless a test gives another) on the planning worker
// under the 3200 ms dice deadline. A planner failure or the deadline is written to the debug log
// as "[Dice3d] trajectory worker failed: <error>" and gives no trajectory; the stage then lays the
// dice at rest on the ticket's faces. A stage that closes cancels its token and the plan stops at
// its next step.
QCoro::Task<std::optional<DiceRollTrajectory>> planInteractiveDiceRollOnWorker(
    Scheduler& scheduler, InteractiveDicePlanPayload payload,
    InteractiveDicePlanner planner = planInteractiveDiceRoll,
    std::shared_ptr<PlanCancelToken> cancel = {});

}  // namespace vaylo
