/*
 * Forwards the payload's launch plan, seed, motion setting, spec and ticket outcome to
 * planDiceRoll, with the face search off. cameraAzimuth is not passed on.
 */
#include "app/tactile/plans/interactive_dice_plan.h"

#include "app/tactile/plans/dice_roll_planner.h"

namespace vaylo {

DiceRollTrajectory planInteractiveDiceRoll(const InteractiveDicePlanPayload& payload,
                                           const PlanCancelToken* cancel) {
    return planDiceRoll(payload.plan, payload.presentationSeed, payload.reducedMotion, payload.spec,
                        payload.ticketOutcome, /*searchForTicketFace=*/false, cancel);
}

}  // namespace vaylo
