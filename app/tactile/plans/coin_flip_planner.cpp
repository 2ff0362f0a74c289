#include "app/tactile/plans/coin_flip_planner.h"

#include "app/tactile/plans/coin_flip_simulation.h"
#include "app/tactile/plans/coin_flip_tuning.h"
#include "app/tactile/plans/throw_search.h"

#include <cmath>

namespace vaylo {

bool coinInsideRoom(const physics::Vec3& p) {
    // The room's inside: x -3.4..3.4, z -2.9..2.9, y 0..9.42. A coin centre beyond those faces
    // has gone through a collider.
    return p.isFinite() && p.y >= 0.0f && p.y <= 9.42f && std::abs(p.x) <= 3.4f &&
           std::abs(p.z) <= 2.9f;
}

CoinFlipRun simulateFlip(const CoinLaunchPlan& plan, const physics::Quat& releaseOrientation,
                         const physics::Vec3& releasePosition, int spinSign, double spinScale,
                         std::optional<int> launcherExitStep, const PlanCancelToken* cancel) {
    CoinFlipSimulation simulation({.plan = plan,
                                   .releaseOrientation = releaseOrientation,
                                   .releasePosition = releasePosition,
                                   .spinSign = spinSign,
                                   .spinScale = spinScale,
                                   .launcherExitStep = launcherExitStep},
                                  cancel);
    return simulation.run();
}

CoinFlipTrajectory planCoinFlip(const GestureStrength& gesture,
                                const physics::Quat& releaseOrientation,
                                const physics::Vec3& releasePosition,
                                const OutcomeTicket<bool>& ticket, const PlanCancelToken* cancel) {
    std::optional<CoinFlipTrajectory> firstTry;
    for (int i = 0; i < kCoinSearchTries; ++i) {
        const CoinTryConfig config = coinTryConfig(ticket.presentationSeed, i);
        const CoinLaunchPlan plan = CoinLaunchPlan::fromGesture(gesture, config.seed);
        CoinFlipRun run = simulateFlip(plan, releaseOrientation, releasePosition, config.spinSign,
                                       config.spinScale, std::nullopt, cancel);
        if (run.frames.back().position.y <= kCoinFlipTuning.floorLandingHeight) {
            // It came down on the floor, not back on the launcher: throw it again with the
            // launcher gone early, as the hand leaves the picture.
            run = simulateFlip(plan, releaseOrientation, releasePosition, config.spinSign,
                               config.spinScale, kCoinFlipTuning.launcherExitStep, cancel);
        }
        if (run.escaped)
            continue;  // a coin that left the room is a miss, never a plan
        CoinFlipTrajectory trajectory{plan, std::move(run.frames), std::move(run.impacts)};
        if (run.flat && run.heads == ticket.value)
            return trajectory;
        if (!firstTry)
            firstTry = std::move(trajectory);
    }
    if (firstTry)
        return std::move(*firstTry);
    // Every try left the room: no flight at all, the stage lays the coin on the ticket's face
    // from where it was released.
    CoinFlipTrajectory still;
    still.plan =
        CoinLaunchPlan::fromGesture(gesture, coinTryConfig(ticket.presentationSeed, 0).seed);
    still.frames.push_back({releasePosition, releaseOrientation});
    return still;
}

}  // namespace vaylo
