// Plans a dice throw on the physics engine: one simulated run (an interactive throw, which the
// stage then steers onto the ticket) or a search of up to 36 runs for one that already ends on
// faces equivalent to the ticket. A pure function of its arguments: every run builds its own
// world and generator, so a plan repeats from the same inputs on any thread.
//
// Threading: runs on whichever thread calls it (a planning worker, or the UI thread for the
// stage's render-without-3D path). The optional cancel token is checked once per simulated step;
// a cancelled plan throws PlanCancelledError.
#pragma once

#include "app/tactile/dice_roll_outcome.h"
#include "app/tactile/dice_spec.h"
#include "app/tactile/plans/dice_launch_plan.h"
#include "app/tactile/plans/dice_roll_trajectory.h"
#include "app/tactile/plans/plan_cancel_token.h"

#include "toolkit/core/seeded_random.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vaylo {

// What one simulated run ended with.
struct DiceRollRun {
    bool landed = false;          // nothing escaped and every die lies inside the inner walls
    std::vector<int> finalFaces;  // the up face of each die, in die order
    std::vector<std::vector<DiceBodyFrame>> frames;
    std::vector<DiceImpactEvent> impacts;
    bool settled = false;  // landed, supported, quiet and flat
};

// One simulation. singleRun is the interactive throw (tilt fixes, no rescues); startFaces, when
// given, starts each die on that face (gentleDrop: from low down, nearly still).
DiceRollRun simulateRoll(bool singleRun, bool gentleDrop,
                         const std::optional<std::vector<int>>& startFaces,
                         const DiceLaunchPlan& plan, SeededRandom& random, bool reducedMotion,
                         double spinScale, const DiceSpec& spec,
                         const PlanCancelToken* cancel = nullptr);

// ticketOutcome must be a valid outcome of spec. With searchForTicketFace false, one free throw
// from presentationSeed; otherwise the first try that settles on the ticket's faces, else the
// first that landed, else the last try.
//
// The search runs its tries side by side on the shared thread pool (the calling thread takes
// part) and keeps the very try the serial order would keep; SearchMode::serial runs them one
// after another on the calling thread (the reference for tests and benchmarks).
enum class DiceSearchMode { parallel, serial };
DiceRollTrajectory planDiceRoll(const DiceLaunchPlan& plan, std::int64_t presentationSeed,
                                bool reducedMotion, const DiceSpec& spec,
                                const DiceRollOutcome& ticketOutcome,
                                bool searchForTicketFace = true,
                                const PlanCancelToken* cancel = nullptr,
                                DiceSearchMode mode = DiceSearchMode::parallel);

}  // namespace vaylo
