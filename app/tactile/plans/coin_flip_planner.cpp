#include "app/tactile/plans/coin_flip_planner.h"

#include "app/physics/equations/contact_equation.h"
#include "app/physics/objects/body.h"
#include "app/physics/utils/event.h"
#include "app/physics/utils/event_target.h"
#include "app/physics/world/world.h"
#include "app/tactile/plans/coin_world.h"
#include "app/tactile/plans/throw_search.h"

#include <algorithm>
#include <cmath>

namespace vaylo {

namespace {

constexpr double kStep = 1.0 / 60.0;
constexpr int kLauncherExitStep = 15;  // 0.25 s after release, as the hand leaves the picture

CoinFlipFrame captureFrame(const physics::Body& body) {
    return {{body.position.x, body.position.y, body.position.z},
            {body.quaternion.x, body.quaternion.y, body.quaternion.z, body.quaternion.w}};
}

}  // namespace

bool coinInsideRoom(const TactileVec3& p) {
    // The room's inside: x -3.4..3.4, z -2.9..2.9, y 0..9.42. A coin centre beyond those faces
    // has gone through a collider.
    return p.isFinite() && p.y >= 0.0f && p.y <= 9.42f && std::abs(p.x) <= 3.4f &&
           std::abs(p.z) <= 2.9f;
}

CoinFlipRun simulateFlip(const CoinLaunchPlan& plan, const TactileQuat& releaseOrientation,
                         const TactileVec3& releasePosition, int spinSign, double spinScale,
                         std::optional<int> launcherExitStep, const PlanCancelToken* cancel) {
    // Declared before the world: the coin's listener refers to them.
    int step = 0;
    CoinImpactRecorder recorder;

    std::unique_ptr<physics::World> world = buildCoinWorld();
    const std::vector<std::shared_ptr<physics::Body>> launcher = addCoinLauncherColliders(*world);
    const std::shared_ptr<physics::Body> coin =
        buildCoinBody(releaseOrientation, releasePosition, plan.strength);
    applyCoinLaunch(*coin, plan, spinSign, spinScale);
    coin->addEventListener(
        "collide",
        physics::EventListener(coin.get(), "coinImpact", [&recorder, &step](physics::Event& e) {
            const auto& collide = static_cast<const physics::CollideEvent&>(e);
            const double speed =
                collide.contact ? collide.contact->getImpactVelocityAlongNormal() : 0.0;
            recorder.offer(speed, step);
        }));
    world->addBody(coin);

    const int stepLimit = coinStepLimit(plan.strength);
    const std::size_t wantedImpacts = static_cast<std::size_t>(std::min(plan.bounces, 2));
    CoinFlipRun run;
    run.frames.reserve(static_cast<std::size_t>(stepLimit) + 1);
    run.frames.push_back(captureFrame(*coin));

    const auto upAxis = [&coin] { return coin->quaternion.vmult(physics::Vec3(0, 1, 0)); };
    int quiet = 0;
    int nudges = 0;
    while (step < stepLimit) {
        throwIfCancelled(cancel);
        if (launcherExitStep && step == *launcherExitStep) {
            for (const auto& box : launcher)
                world->removeBody(box.get());
            coin->wakeUp();
        }

        world->step(kStep);
        ++step;
        run.frames.push_back(captureFrame(*coin));
        if (!coinInsideRoom(run.frames.back().position) ||
            !run.frames.back().orientation.isFinite()) {
            run.escaped = true;
            break;
        }

        const bool still = coin->velocity.length() < 0.48 && coin->angularVelocity.length() < 0.72;
        quiet = still ? quiet + 1 : 0;

        const physics::Vec3 up = upAxis();
        const bool flat = std::abs(up.y) > 0.94;
        const bool asleep = coin->sleepState == physics::BodySleepStates::sleeping;
        if (!flat && asleep) {
            // Asleep on its edge: tip it toward the face it leans to, at most three times.
            if (nudges >= 3)
                break;
            ++nudges;
            const double u = up.y >= 0.0f ? 1.0 : -1.0;
            physics::Vec3 axis;
            up.cross2(physics::Vec3(0, u, 0), axis);
            if (axis.length() < 1e-4)
                break;
            axis.normalize();
            coin->wakeUp();
            coin->angularVelocity.set(1.6 * axis.x, 1.6 * axis.y, 1.6 * axis.z);
            quiet = 0;
        }
        if (flat && (asleep || (step >= kCoinMinimumSteps && quiet >= 10 &&
                                recorder.impacts().size() >= wantedImpacts))) {
            break;
        }
    }

    const TactileQuat finalOrientation(coin->quaternion.x, coin->quaternion.y, coin->quaternion.z,
                                       coin->quaternion.w);
    run.heads = coinFaceIsHeads(finalOrientation);
    run.flat = !run.escaped && std::abs(upAxis().y) > 0.94;
    run.impacts = recorder.takeImpacts();
    return run;
}

CoinFlipTrajectory planCoinFlip(const GestureStrength& gesture,
                                const TactileQuat& releaseOrientation,
                                const TactileVec3& releasePosition,
                                const OutcomeTicket<bool>& ticket, const PlanCancelToken* cancel) {
    std::optional<CoinFlipTrajectory> firstTry;
    for (int i = 0; i < kCoinSearchTries; ++i) {
        const CoinTryConfig config = coinTryConfig(ticket.presentationSeed, i);
        const CoinLaunchPlan plan = CoinLaunchPlan::fromGesture(gesture, config.seed);
        CoinFlipRun run = simulateFlip(plan, releaseOrientation, releasePosition, config.spinSign,
                                       config.spinScale, std::nullopt, cancel);
        if (run.frames.back().position.y <= 0.6f) {
            // It came down on the floor, not back on the launcher: throw it again with the
            // launcher gone early, as the hand leaves the picture.
            run = simulateFlip(plan, releaseOrientation, releasePosition, config.spinSign,
                               config.spinScale, kLauncherExitStep, cancel);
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
