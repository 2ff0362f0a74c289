// Plans a coin flip on the physics engine: simulates up to 24 variations of the gesture's launch
// and keeps the first that ends flat with the ticket's face up, or the first try when none does
// (the stage then eases the coin onto the ticket's face). A pure function of its arguments.
//
// Threading: runs on whichever thread calls it (the coin stage's planning worker). The optional
// cancel token is checked once per simulated step; a cancelled plan throws PlanCancelledError.
#pragma once

#include "app/tactile/gesture.h"
#include "app/tactile/outcome_ticket.h"
#include "app/tactile/plans/coin_flip_plan.h"
#include "app/tactile/plans/plan_cancel_token.h"
#include "app/tactile/tactile_math.h"

#include <optional>
#include <vector>

namespace vaylo {

// What one simulated flip ended with.
struct CoinFlipRun {
    std::vector<CoinFlipFrame> frames;  // frame 0 is the release pose
    std::vector<CoinFlipImpact> impacts;
    bool heads = false;  // of the final orientation
    bool flat = false;   // the final orientation lies within about 20 degrees of a face
};

// One simulation. launcherExitStep, when given, takes the launcher out of the room at that step.
CoinFlipRun simulateFlip(const CoinLaunchPlan& plan, const physics::Quat& releaseOrientation,
                         const physics::Vec3& releasePosition, int spinSign, double spinScale,
                         std::optional<int> launcherExitStep = std::nullopt,
                         const PlanCancelToken* cancel = nullptr);

// ticket.value is true for heads.
CoinFlipTrajectory planCoinFlip(const GestureStrength& gesture,
                                const physics::Quat& releaseOrientation,
                                const physics::Vec3& releasePosition,
                                const OutcomeTicket<bool>& ticket,
                                const PlanCancelToken* cancel = nullptr);

}  // namespace vaylo
