// Plans a coin flip on the physics engine: simulates up to 24 variations of the gesture's launch
// and keeps the first that ends flat with the ticket's face up, or the first try that stayed in
// the room when none does (the stage then eases the coin onto the ticket's face). A pure function
// of its arguments.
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
    // The coin left the room (below the floor, past a wall or the ceiling, or not finite); the
    // run stopped there and is never kept by the search.
    bool escaped = false;
};

// True while a coin centre lies inside the room (finite, above the floor's top, inside the walls
// and under the ceiling).
bool coinInsideRoom(const TactileVec3& position);

// One simulation. launcherExitStep, when given, takes the launcher out of the room at that step.
CoinFlipRun simulateFlip(const CoinLaunchPlan& plan, const TactileQuat& releaseOrientation,
                         const TactileVec3& releasePosition, int spinSign, double spinScale,
                         std::optional<int> launcherExitStep = std::nullopt,
                         const PlanCancelToken* cancel = nullptr);

// ticket.value is true for heads. Runs that leave the room are misses; when every try does, the
// trajectory is the release pose alone and the stage lays the coin on the ticket's face.
CoinFlipTrajectory planCoinFlip(const GestureStrength& gesture,
                                const TactileQuat& releaseOrientation,
                                const TactileVec3& releasePosition,
                                const OutcomeTicket<bool>& ticket,
                                const PlanCancelToken* cancel = nullptr);

}  // namespace vaylo
