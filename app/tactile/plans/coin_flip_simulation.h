// One simulated coin flip, in named steps: the coin launched from the release pose into a fresh
// room with its launcher, then once per step the launcher's exit when it is due, one engine step,
// the escape test, the quiet count, the nudge of a coin asleep on its edge and the settled test,
// until the flip stops; then what it ended with. simulateFlip (coin_flip_planner.h) runs one;
// the numbers it is tuned by are in coin_flip_tuning.h.
//
// Ownership and threading: a simulation owns its world and bodies and lives on the stack of the
// thread that runs it; the cancel token must outlive it. Not copyable or movable: the coin's
// collide listener points back into it.
#pragma once

#include "app/tactile/plans/coin_flip_plan.h"
#include "app/tactile/plans/coin_flip_planner.h"
#include "app/tactile/plans/plan_cancel_token.h"
#include "app/tactile/tactile_math.h"

#include <memory>
#include <optional>
#include <vector>

namespace vaylo::physics {
class Body;
class World;
}  // namespace vaylo::physics

namespace vaylo {

// How a flip starts: the plan thrown from the release pose, its spin mirrored by spinSign and
// scaled by spinScale; the launcher leaves the room at launcherExitStep when one is given.
struct CoinFlipSetup {
    const CoinLaunchPlan& plan;
    physics::Quat releaseOrientation;
    physics::Vec3 releasePosition;
    int spinSign = 1;
    double spinScale = 1.0;
    std::optional<int> launcherExitStep;
};

class CoinFlipSimulation {
public:
    // Builds the room, the launcher and the coin, and launches it.
    CoinFlipSimulation(const CoinFlipSetup& setup, const PlanCancelToken* cancel);
    ~CoinFlipSimulation();
    CoinFlipSimulation(const CoinFlipSimulation&) = delete;
    CoinFlipSimulation& operator=(const CoinFlipSimulation&) = delete;

    // Steps until the flip stops: at its step limit, when the coin leaves the room, when it has
    // settled flat, or when a coin on its edge cannot be tipped over. Call once. Throws
    // PlanCancelledError when the token is cancelled before a step.
    CoinFlipRun run();

private:
    void removeLauncherIfDue();
    // One engine step and one frame.
    void advance();
    bool leftRoom() const;
    void countQuietStep();
    // The coin's axis (its local +y) in the world.
    physics::Vec3 upAxis() const;
    bool flat(const physics::Vec3& up) const;
    bool asleep() const;
    // Tips a coin asleep on its edge toward the face it leans to. False when it was tipped too
    // often already, or leans to no side: the flip ends there.
    bool nudgeOffEdge(const physics::Vec3& up);
    // Flat, and asleep or quiet long enough after enough impacts.
    bool settled(bool isFlat, bool isAsleep) const;
    CoinFlipRun result();

    const std::optional<int> m_launcherExitStep;
    const PlanCancelToken* m_cancel;
    const int m_stepLimit;
    const std::size_t m_wantedImpacts;

    // Declared before the world: the coin's collide listener reads them.
    int m_step = 0;
    CoinImpactRecorder m_recorder;
    std::unique_ptr<physics::World> m_world;
    std::vector<std::shared_ptr<physics::Body>> m_launcher;
    std::shared_ptr<physics::Body> m_coin;

    CoinFlipRun m_run;
    int m_quietStreak = 0;
    int m_nudges = 0;
};

}  // namespace vaylo
