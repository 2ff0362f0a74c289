/*
 * Tests the coin world's bodies and the planner that picks a coin flip for an outcome ticket.
 * buildCoinWorld and buildCoinBody are checked against fixed settings and the collider tables.
 * planCoinFlip is then run over several gestures and seeds. The tests replay single tries with
 * runTry and compare the kept trajectory with the earliest try that lands flat on the ticket's
 * face, or with try 0 when none does. Further tests cover repeatability across calls and threads,
 * a coin asleep on its edge, and cancellation. Under sanitizers (kSanitized) fewer strengths and
 * seeds run.
 */
#include "app/tactile/plans/coin_flip_planner.h"
#include "app/physics/material/contact_material.h"
#include "app/physics/objects/body.h"
#include "app/physics/rigid_body_shapes/box.h"
#include "app/physics/rigid_body_shapes/cylinder.h"
#include "app/physics/solver/gs_solver.h"
#include "app/physics/solver/split_solver.h"
#include "app/physics/world/world.h"
#include "app/tactile/plans/coin_world.h"
#include "app/tactile/plans/throw_search.h"
#include "planner_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace vaylo {
namespace {

using testing::kSanitized;

// On top of the launcher's thumb rest, face up.
const physics::Vec3 kRelease(0.0, 1.4965, 0.0);

// A negative strength stands for a tap, so one strength list can mix taps and flicks. Any other
// value becomes a flick whose tier comes from gestureTierFor and whose other fields are fixed.
GestureStrength gestureOf(double strength) {
    if (strength < 0.0)
        return GestureStrength::tap();
    return {GestureKind::flick, gestureTierFor(strength), strength, 2.5, {0.15, -1.0}};
}

bool sameFrames(const std::vector<CoinFlipFrame>& a, const std::vector<CoinFlipFrame>& b) {
    // Exact equality, with no tolerance: the determinism and fallback checks need frames that
    // match value for value.
    return a == b;
}

// One try as the search runs it: again with the launcher leaving early when the coin came
// down on the floor.
CoinFlipRun runTry(const GestureStrength& gesture, const OutcomeTicket<bool>& ticket, int i) {
    // Each try index gets its own seed, spin sign and spin scale from the ticket's presentation
    // seed.
    const CoinTryConfig config = coinTryConfig(ticket.presentationSeed, i);
    const CoinLaunchPlan plan = CoinLaunchPlan::fromGesture(gesture, config.seed);
    CoinFlipRun run =
        simulateFlip(plan, physics::Quat(), kRelease, config.spinSign, config.spinScale);
    // Only the final frame is checked. The second run replaces the first completely, so frames,
    // impacts and the flat and heads flags all come from it.
    if (run.frames.back().position.y <= 0.6f)
        run = simulateFlip(plan, physics::Quat(), kRelease, config.spinSign, config.spinScale, 15);
    return run;
}

// The frame count may reach the step limit plus one because the first frame is the release pose
// itself. The impact rules mirror CoinImpactRecorder: at least six steps apart and speed at least
// 0.55.
void expectWellFormed(const CoinFlipTrajectory& t) {
    const int count = static_cast<int>(t.frames.size());
    EXPECT_GE(count, 2);
    EXPECT_LE(count, coinStepLimit(t.plan.strength) + 1);
    EXPECT_EQ(t.frames.front().position, kRelease);
    EXPECT_EQ(t.frames.front().orientation, physics::Quat());
    for (const CoinFlipFrame& f : t.frames)
        ASSERT_TRUE(f.position.isFinite() && f.orientation.isFinite());
    // Starting far below zero lets the first impact pass the spacing check.
    int previous = -100;
    for (const CoinFlipImpact& impact : t.impacts) {
        EXPECT_GE(impact.step - previous, 6);
        EXPECT_GE(impact.step, 1);
        EXPECT_LE(impact.step, count - 1);
        EXPECT_GE(impact.speed, 0.55);
        previous = impact.step;
    }
}

bool endsOnTicket(const CoinFlipTrajectory& t, const OutcomeTicket<bool>& ticket) {
    const physics::Quat last = t.frames.back().orientation;
    // The coin counts as flat when its rotated local up axis has |y| > 0.94, about 20° from
    // vertical. This holds with either face up, and the face must then match the ticket.
    const bool flat = std::abs(rotate(last, {0.0, 1.0, 0.0}).y) > 0.94;
    return flat && coinFaceIsHeads(last) == ticket.value;
}

TEST(CoinWorld, RoomLauncherAndCoinBody) {
    const auto world = buildCoinWorld();
    EXPECT_EQ(world->gravity, physics::Vec3(0, -12.5, 0));
    EXPECT_TRUE(world->allowSleep);
    EXPECT_EQ(world->quatNormalizeSkip, 0);
    EXPECT_FALSE(world->quatNormalizeFast);
    ASSERT_NE(dynamic_cast<physics::SplitSolver*>(world->solver.get()), nullptr);
    EXPECT_EQ(world->defaultContactMaterial->friction, 0.46);
    EXPECT_EQ(world->defaultContactMaterial->restitution, 0.36);
    EXPECT_EQ(world->defaultContactMaterial->contactStiffness, 1e9);
    EXPECT_EQ(world->defaultContactMaterial->contactRelaxation, 4.0);

    const auto expectBoxes = [](const std::vector<std::shared_ptr<physics::Body>>& bodies,
                                const auto& table) {
        ASSERT_EQ(bodies.size(), table.size());
        for (std::size_t i = 0; i < table.size(); ++i) {
            EXPECT_EQ(bodies[i]->type, physics::BodyTypes::static_);
            EXPECT_EQ(bodies[i]->position,
                      physics::Vec3(table[i].position.x, table[i].position.y, table[i].position.z));
            const auto& box = dynamic_cast<const physics::Box&>(*bodies[i]->shapes.at(0));
            EXPECT_EQ(box.halfExtents, physics::Vec3(table[i].halfExtents.x, table[i].halfExtents.y,
                                                     table[i].halfExtents.z));
        }
    };
    // This runs before addCoinLauncherColliders, so world->bodies still holds only the room boxes.
    // The size check inside expectBoxes depends on that order.
    expectBoxes(world->bodies, coinRoomColliders());
    const auto launcher = addCoinLauncherColliders(*world);
    expectBoxes(launcher, coinLauncherColliders());
    // Room boxes plus launcher boxes: addCoinLauncherColliders appends its bodies to the same
    // world.
    EXPECT_EQ(world->bodies.size(), 10u);

    const physics::Quat tilted = axisAngle({1.0, 0.0, 0.0}, 0.3);
    // Linear damping falls from 0.09 at strength 0 to 0.055 at 1, and 0.5 lands midway at 0.0725.
    // Strength 3 gives the same value as 1.
    for (const auto& [strength, damping] : std::vector<std::pair<double, double>>{
             {0.0, 0.09}, {1.0, 0.055}, {3.0, 0.055}, {0.5, 0.0725}}) {
        const auto coin = buildCoinBody(tilted, kRelease, strength);
        EXPECT_NEAR(coin->linearDamping, damping, 1e-12) << strength;
        EXPECT_EQ(coin->angularDamping, 0.075);
        EXPECT_EQ(coin->mass, 0.18);
        EXPECT_EQ(coin->sleepSpeedLimit, 0.16);
        EXPECT_EQ(coin->sleepTimeLimit, 0.32);
        EXPECT_EQ(coin->position, physics::Vec3(kRelease.x, kRelease.y, kRelease.z));
        EXPECT_EQ(coin->quaternion, physics::Quat(tilted.x, tilted.y, tilted.z, tilted.w));
        const auto& cylinder = dynamic_cast<const physics::Cylinder&>(*coin->shapes.at(0));
        EXPECT_EQ(cylinder.radiusTop, 0.47);
        EXPECT_EQ(cylinder.radiusBottom, 0.47);
        EXPECT_EQ(cylinder.height, 0.168);
        EXPECT_EQ(cylinder.numSegments, 20);
    }

    CoinLaunchPlan plan;
    // The comma operator assigns all four fields in one statement.
    plan.vx = 0.5, plan.vy = 9.0, plan.vz = 2.0, plan.spin = 20.0;
    const auto coin = buildCoinBody({}, kRelease, 0.5);
    applyCoinLaunch(*coin, plan, -1, 1.15);
    // With spin sign -1 the z velocity flips from 2.0 to -2.0. The angular y of 0.85 is 1.7·vx, as
    // in coin_plan_test.
    EXPECT_EQ(coin->velocity, physics::Vec3(0.5, 9.0, -2.0));
    EXPECT_EQ(coin->angularVelocity, physics::Vec3(0.35 * 20.0 * 1.15, 0.85, 20.0 * 1.15));
}

TEST(CoinFlipPlanner, SeedTableEndsOnTheTicketOrFallsBackToTryZero) {
    const std::vector<double> strengths =
        kSanitized ? std::vector<double>{-1.0, 0.6} : std::vector<double>{-1.0, 0.2, 0.5, 0.8, 1.0};
    // With fewer seeds per strength there are 2 or 6 plans for each strength.
    const int seedsPerStrength = kSanitized ? 2 : 6;
    int plans = 0;
    int onTicket = 0;
    for (double strength : strengths) {
        for (int k = 0; k < seedsPerStrength; ++k) {
            // Heads alternates with k. The seed changes with k and with the running plan count:
            // the first plan gets 2147483646, the second 2147483646 − 7919·4.
            const OutcomeTicket<bool> ticket{"t", k % 2 == 0,
                                             2147483646 - 7919LL * (k + 3 * plans)};
            SCOPED_TRACE("strength " + std::to_string(strength) + " seed " +
                         std::to_string(ticket.presentationSeed));
            const GestureStrength gesture = gestureOf(strength);
            const CoinFlipTrajectory t = planCoinFlip(gesture, physics::Quat(), kRelease, ticket);
            expectWellFormed(t);
            ++plans;
            if (endsOnTicket(t, ticket)) {
                ++onTicket;
            } else {
                // Nothing matched: the search hands back its first try.
                const CoinFlipRun first = runTry(gesture, ticket, 0);
                // The fallback compares the whole frame sequence with a fresh run of try 0.
                EXPECT_TRUE(sameFrames(t.frames, first.frames));
                // Try 0's config seed is the presentation seed itself, so the plan is built from
                // that seed directly.
                EXPECT_EQ(t.plan, CoinLaunchPlan::fromGesture(gesture, ticket.presentationSeed));
            }
        }
    }
    // At least 90% of plans must land on the ticket. With 30 plans that means at least 27; with
    // the 4 sanitized plans, all 4.
    EXPECT_GE(onTicket * 10, plans * 9) << onTicket << " of " << plans;
}

TEST(CoinFlipPlanner, FirstMatchingTryWins) {
    // Heads and tails from one seed: the kept trajectory is the earliest try that lands flat on
    // the ticket's face, even when try 0 does not.
    const GestureStrength gesture = gestureOf(0.7);
    for (bool heads : {true, false}) {
        const OutcomeTicket<bool> ticket{"t", heads, 91};
        const CoinFlipTrajectory t = planCoinFlip(gesture, physics::Quat(), kRelease, ticket);
        int winner = -1;
        // The loop stops at the first match, so later tries are never run or compared. A ticket
        // that no try within kCoinSearchTries matches fails at the winner check.
        for (int i = 0; i < kCoinSearchTries && winner < 0; ++i) {
            const CoinFlipRun run = runTry(gesture, ticket, i);
            if (run.flat && run.heads == heads) {
                winner = i;
                EXPECT_TRUE(sameFrames(t.frames, run.frames));
                EXPECT_EQ(t.impacts, run.impacts);
                // The kept plan comes from the winning try's config seed, not from the ticket's
                // seed.
                EXPECT_EQ(t.plan, CoinLaunchPlan::fromGesture(gesture, coinTryConfig(91, i).seed));
            }
        }
        EXPECT_GE(winner, 0) << heads;
    }
}

TEST(CoinFlipPlanner, CoinAsleepOnItsEdgeIsNudgedThenGivenUp) {
    // Standing still on its rim, clear of the launcher: it falls asleep on its edge, the nudges
    // rock it without tipping it over, and after the third the run stops, long before its limit.
    CoinLaunchPlan still;
    // Only the bounce count is set; every other field keeps its default.
    still.bounces = 1;
    const physics::Quat onEdge = axisAngle({1.0, 0.0, 0.0}, std::numbers::pi / 2);
    // A height of 0.47 equals the coin's radius from the world test, so the rim rests on the
    // floor, whose top is at 0.
    const CoinFlipRun run = simulateFlip(still, onEdge, {-2.0, 0.47, 0.0}, 1, 1.0);
    EXPECT_FALSE(run.flat);
    // coinStepLimit(0.0) is 309, so the run must end in fewer than 154 frames.
    EXPECT_LT(static_cast<int>(run.frames.size()), coinStepLimit(0.0) / 2);
    // Rocked by the nudges: some frame leans away from the start pose.
    bool rocked = false;
    for (const CoinFlipFrame& f : run.frames)
        rocked = rocked || std::abs(rotate(f.orientation, {0.0, 1.0, 0.0}).y) > 0.01;
    EXPECT_TRUE(rocked);
}

TEST(CoinFlipPlanner, SameSeedGivesBitIdenticalFlipsOnAnyThread) {
    const GestureStrength gesture = gestureOf(0.5);
    const OutcomeTicket<bool> ticket{"t", false, 4242};
    const CoinFlipTrajectory first = planCoinFlip(gesture, physics::Quat(), kRelease, ticket);
    const CoinFlipTrajectory again = planCoinFlip(gesture, physics::Quat(), kRelease, ticket);
    EXPECT_TRUE(sameFrames(first.frames, again.frames));
    EXPECT_EQ(first.impacts, again.impacts);

    // Each thread writes only its own slot of results, and all are joined before any slot is read.
    constexpr int kThreads = 4;
    std::vector<CoinFlipTrajectory> results(kThreads);
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k) {
        threads.emplace_back([&, k] {
            results[static_cast<std::size_t>(k)] =
                planCoinFlip(gesture, physics::Quat(), kRelease, ticket);
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results) {
        EXPECT_TRUE(sameFrames(result.frames, first.frames));
        EXPECT_EQ(result.impacts, first.impacts);
        EXPECT_EQ(result.plan, first.plan);
    }
}

TEST(CoinFlipPlanner, CancelledTokenStopsThePlan) {
    PlanCancelToken token;
    // The token is cancelled before the call, so planning throws instead of returning a
    // trajectory.
    token.cancel();
    EXPECT_THROW(planCoinFlip(gestureOf(0.5), physics::Quat(), kRelease, {"t", true, 1}, &token),
                 PlanCancelledError);
}

}  // namespace
}  // namespace vaylo
