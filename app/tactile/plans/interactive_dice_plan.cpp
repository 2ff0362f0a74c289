#include "app/tactile/plans/interactive_dice_plan.h"

#include "app/tactile/plans/dice_roll_planner.h"
#include "app/tactile/plans/planning_worker.h"

#include "toolkit/core/debug_log.h"

#include <exception>
#include <string>
#include <utility>

namespace vaylo {

DiceRollTrajectory planInteractiveDiceRoll(const InteractiveDicePlanPayload& payload,
                                           const PlanCancelToken* cancel) {
    return planDiceRoll(payload.plan, payload.presentationSeed, payload.reducedMotion, payload.spec,
                        payload.ticketOutcome, /*searchForTicketFace=*/false, cancel);
}

QCoro::Task<std::optional<DiceRollTrajectory>> planInteractiveDiceRollOnWorker(
    Scheduler& scheduler, InteractiveDicePlanPayload payload, InteractiveDicePlanner planner,
    std::shared_ptr<PlanCancelToken> cancel) {
    std::function<DiceRollTrajectory(const PlanCancelToken&)> job =
        [payload = std::move(payload), planner = std::move(planner)](const PlanCancelToken& token) {
            return planner(payload, &token);
        };
    std::string failure;
    try {
        auto planning = runPlanOnWorker<DiceRollTrajectory>(scheduler, kDicePlanDeadlineMs,
                                                            std::move(job), std::move(cancel));
        co_return co_await planning;
    } catch (...) {
        failure = describe(std::current_exception());
    }
    debugPrint("[Dice3d] trajectory worker failed: " + failure);
    co_return std::nullopt;
}

}  // namespace vaylo
