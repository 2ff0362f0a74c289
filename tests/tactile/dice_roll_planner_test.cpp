/*
 * Integration tests for the dice planner on top of the physics engine. They check the world's
 * gravity, solver and static tray bodies, and die shapes as the engine sees them. They then
 * exercise `planDiceRoll` across specs, strengths and seeds: free runs against searches, reduced
 * motion, non-finite launches, determinism on several threads, cancellation, the worker deadline,
 * launch placement inside the inner walls, and serial against parallel search. `planFor` and
 * `ticketFor` derive inputs from a seed, and `expectWellFormed` checks the invariants every
 * trajectory must hold. Several tests re-run single tries through `simulateRoll`, with the seed
 * from `throwTrySeed` and the config from `diceTryConfig`, to confirm which try a search returned.
 */
#include "app/tactile/plans/dice_roll_planner.h"
#include "app/physics/material/contact_material.h"
#include "app/physics/material/material.h"
#include "app/physics/objects/body.h"
#include "app/physics/rigid_body_shapes/box.h"
#include "app/physics/rigid_body_shapes/convex_polyhedron.h"
#include "app/physics/solver/gs_solver.h"
#include "app/physics/solver/split_solver.h"
#include "app/physics/world/world.h"
#include "app/tactile/plans/dice_roll_support.h"
#include "app/tactile/plans/dice_run_kicks.h"
#include "app/tactile/plans/dice_world.h"
#include "app/tactile/plans/planning_worker.h"
#include "app/tactile/plans/throw_search.h"
#include "planner_test_support.h"
#include "tests/support/wait.h"
#include "toolkit/base/virtual_clock.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vaylo {
namespace {

using K = DieKind;
using testing::diceFlick;
using testing::kSanitized;

// Hold point and camera are fixed, so only the gesture strength and the seed vary between plans.
DiceLaunchPlan planFor(const GestureStrength& gesture, std::int64_t seed) {
    return DiceLaunchPlan::fromGesture(gesture, {0.1, -0.2}, seed,
                                       DiceTableView::fromCameraOffset(0.0, 14.0, 18.0));
}

// Draws one face per die, uniformly in 1..sides. For a d6, `nextBelow(6)` gives 0..5, which
// becomes 1..6. The same seed always gives the same ticket.
DiceRollOutcome ticketFor(const DiceSpec& spec, std::uint64_t seed) {
    SeededRandom random(seed);
    std::vector<int> faces;
    for (DieKind kind : spec.dice())
        faces.push_back(
            1 + static_cast<int>(random.nextBelow(static_cast<std::uint64_t>(dieSides(kind)))));
    return DiceRollOutcome(faces);
}

// Checks what every planned throw must hold, whatever its outcome: one frame list per die, all
// of one length within the run's limit, finite poses, impacts inside the run, and a match flag
// that agrees with the faces the last frame shows.
void expectWellFormed(const DiceRollTrajectory& t, const DiceSpec& spec,
                      const DiceRollOutcome& ticket, int maxFrames) {
    ASSERT_EQ(static_cast<int>(t.frames.size()), spec.dieCount());
    const int count = t.stepCount();
    EXPECT_GE(count, 2);
    EXPECT_LE(count, maxFrames);
    for (const auto& dieFrames : t.frames) {
        ASSERT_EQ(static_cast<int>(dieFrames.size()), count);
        for (const DiceBodyFrame& f : dieFrames) {
            ASSERT_TRUE(f.position.isFinite() && f.orientation.isFinite());
        }
    }
    int previousStep = 0;
    for (const DiceImpactEvent& impact : t.impacts) {
        // Steps are non-decreasing and never 0. Two dice may share a step, as the impact recorder
        // allows across dice.
        EXPECT_GE(impact.step, std::max(previousStep, 1));
        EXPECT_LE(impact.step, count - 1);
        // The same 1.5 speed floor the impact recorder applies.
        EXPECT_GE(impact.speed, 1.5);
        EXPECT_TRUE(std::isfinite(impact.x) && std::isfinite(impact.z));
        previousStep = impact.step;
    }
    if (t.matchesTicket) {
        std::vector<int> faces;
        for (std::size_t i = 0; i < t.frames.size(); ++i) {
            const DiceBodyFrame& last = t.frames[i].back();
            faces.push_back(dieFaceUp(spec.dice()[i], last.orientation));
            // A matching throw must end with every die lying nearly flat and inside the tray, not
            // just reading the right number.
            EXPECT_GT(dieFlatness(spec.dice()[i], last.orientation), 0.94);
            EXPECT_TRUE(dieInTray(last.position));
        }
        // Compared through the spec's equivalence rather than exact equality of face lists.
        EXPECT_TRUE(spec.outcomesEquivalent(DiceRollOutcome(faces), ticket))
            << listText(faces) << " vs " << ticket.toString();
    }
}

// In reduced motion the limit comes from the reduced plan's strength. The frame bound is one more
// than the step limit.
int maxFramesFor(const DiceLaunchPlan& plan, bool reducedMotion) {
    const DiceLaunchPlan used = reducedMotion ? reducedMotionPlan(plan) : plan;
    return diceRunLimits(used.strength, reducedMotion).maxSteps + 1;
}

// One die and three dice of each kind, six of each when not under the sanitizer, and one mixed
// six-die spec.
std::vector<DiceSpec> seedTableSpecs() {
    std::vector<DiceSpec> specs;
    for (DieKind kind : kDieKinds) {
        specs.push_back(DiceSpec::single(kind));
        specs.push_back(DiceSpec::multi(kind, 3));
        if (!kSanitized)
            specs.push_back(DiceSpec::multi(kind, 6));
    }
    specs.push_back(DiceSpec::mixed({K::d6, K::d6, K::d8, K::d12, K::d20, K::d20}));
    return specs;
}

TEST(DiceWorld, TableLayoutAndSolverSettings) {
    const auto world = buildDiceWorld();
    EXPECT_EQ(world->gravity, physics::Vec3(0, -100, 0));
    EXPECT_EQ(world->quatNormalizeSkip, 0);
    EXPECT_FALSE(world->quatNormalizeFast);
    EXPECT_FALSE(world->allowSleep);
    // The solver must be a split solver whose inner solver runs 30 iterations at tolerance 0.01.
    const auto* split = dynamic_cast<physics::SplitSolver*>(world->solver.get());
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->subsolver->iterations, 30);
    EXPECT_EQ(split->subsolver->tolerance, 0.01);
    const physics::ContactMaterial& contact = *world->defaultContactMaterial;
    EXPECT_EQ(contact.friction, 0.8);
    EXPECT_EQ(contact.restitution, 0.2);
    EXPECT_EQ(contact.contactStiffness, 1e9);
    EXPECT_EQ(contact.contactRelaxation, 4.0);
    EXPECT_EQ(contact.frictionStiffness, 1e7);
    EXPECT_EQ(contact.frictionRelaxation, 3.0);

    struct Expected {
        physics::Vec3 half, at;
        double restitution;  // -1: no material
    };
    // Index order matters: the floor, then the inner walls at -x, +x, -z, +z, then the outer walls
    // in the same order. The floor box has half height 1 and is centred at y = -1, so its top is y
    // = 0. The inner walls' faces sit at 12.4 - 0.5 = 11.9, and the outer walls' at 14.45 - 0.55 =
    // 13.9.
    const Expected expected[] = {
        {{20, 1, 20}, {0, -1, 0}, -1},          {{0.5, 36, 20}, {-12.4, 28, 0}, 0.8},
        {{0.5, 36, 20}, {12.4, 28, 0}, 0.8},    {{20, 36, 0.5}, {0, 28, -12.4}, 0.8},
        {{20, 36, 0.5}, {0, 28, 12.4}, 0.8},    {{0.55, 36, 20}, {-14.45, 28, 0}, 0.58},
        {{0.55, 36, 20}, {14.45, 28, 0}, 0.58}, {{20, 36, 0.55}, {0, 28, -14.45}, 0.58},
        {{20, 36, 0.55}, {0, 28, 14.45}, 0.58},
    };
    ASSERT_EQ(world->bodies.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const physics::Body& body = *world->bodies[i];
        EXPECT_EQ(body.type, physics::BodyTypes::static_);
        EXPECT_EQ(body.position, expected[i].at);
        const auto* box = dynamic_cast<const physics::Box*>(body.shapes.at(0).get());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->halfExtents, expected[i].half);
        // Only the floor has no material of its own; the walls differ in bounce, 0.8 for the inner
        // ones and 0.58 for the outer.
        if (expected[i].restitution < 0) {
            EXPECT_EQ(body.material, nullptr);
        } else {
            ASSERT_NE(body.material, nullptr);
            EXPECT_EQ(body.material->restitution, expected[i].restitution);
        }
    }
}

TEST(DiceWorld, DieShapesFaceTheirTablesAndRestOnTheFloor) {
    // The engine derives the polyhedra's normals from the face windings; they must be the face
    // table's outward normals, or faceUp reads the wrong face off a resting die.
    for (DieKind kind : {K::d8, K::d20}) {
        const auto shape = buildDieShape(kind, 2.0);
        const auto& hull = dynamic_cast<const physics::ConvexPolyhedron&>(*shape);
        const auto& table = dieTopology(kind);
        ASSERT_EQ(hull.faceNormals.size(), table.size());
        for (std::size_t k = 0; k < table.size(); ++k) {
            EXPECT_NEAR(hull.faceNormals[k].x, table[k].normal.x, 1e-3) << dieName(kind) << k;
            EXPECT_NEAR(hull.faceNormals[k].y, table[k].normal.y, 1e-3) << dieName(kind) << k;
            EXPECT_NEAR(hull.faceNormals[k].z, table[k].normal.z, 1e-3) << dieName(kind) << k;
        }
    }
    const auto cube = buildDieShape(K::d6, 8.0);
    // The engine's box uses the same 0.253135 × scale half extent as `dieShapeData`.
    EXPECT_NEAR(dynamic_cast<const physics::Box&>(*cube).halfExtents.x, 8.0 * 0.253135, 1e-5);

    // A d6 dropped flat lands on the floor's top face (y = 0) and shows the face it fell on.
    auto world = buildDiceWorld();
    // Resting height of the cube's centre: 8.0 × 0.253135 ≈ 2.025 above the floor top at y = 0.
    const double half = 8.0 * 0.253135;
    auto die = std::make_shared<physics::Body>(physics::Vec3(0, 4, 0), buildDieShape(K::d6, 8.0),
                                               physics::BodyOptions{.mass = 1.0});
    world->addBody(die);
    // 240 steps of 1/120 s, two simulated seconds from a drop of about 2 units.
    for (int i = 0; i < 240; ++i)
        world->step(1.0 / 120.0);
    EXPECT_NEAR(die->position.y, half, 0.05);
    // The engine's quaternion is copied into a `physics::Quat` for `dieFaceUp`.
    const physics::Quat q(die->quaternion.x, die->quaternion.y, die->quaternion.z,
                          die->quaternion.w);
    // Dropped unrotated, the die must still show the face of the default orientation.
    EXPECT_EQ(dieFaceUp(K::d6, q), dieFaceUp(K::d6, physics::Quat()));
}

TEST(DiceRollPlanner, SeedTableEndsOnTheTicketOrSaysItDoesNot) {
    const std::vector<double> strengths =
        kSanitized ? std::vector<double>{0.6} : std::vector<double>{0.1, 0.6, 1.0};
    int searches = 0;
    int searchMatches = 0;
    std::int64_t seed = 1000;
    for (const DiceSpec& spec : seedTableSpecs()) {
        for (double strength : strengths) {
            // The seed grows per spec and strength, from 1001 on, so every case has its own throw
            // and ticket.
            ++seed;
            SCOPED_TRACE(spec.toString() + " strength " + std::to_string(strength) + " seed " +
                         std::to_string(seed));
            const DiceLaunchPlan plan = planFor(diceFlick(strength), seed);
            const DiceRollOutcome ticket = ticketFor(spec, static_cast<std::uint64_t>(seed));
            const int maxFrames = maxFramesFor(plan, false);

            // The interactive throw: one free run, steered onto the ticket later when it misses.
            const DiceRollTrajectory free = planDiceRoll(plan, seed, false, spec, ticket, false);
            expectWellFormed(free, spec, ticket, maxFrames);

            // The search, once per spec (it runs up to 36 simulations; only the single dice under
            // the sanitizer, where it is slowest).
            if (strength == strengths.back() && (!kSanitized || spec.dieCount() == 1)) {
                const DiceRollTrajectory searched = planDiceRoll(plan, seed, false, spec, ticket);
                expectWellFormed(searched, spec, ticket, maxFrames);
                ++searches;
                searchMatches += searched.matchesTicket ? 1 : 0;
            }
        }
    }
    // Starting the dice on the ticket's faces finds a match almost always; a search that rarely
    // matches means faces are read or placed wrongly.
    EXPECT_GE(searchMatches * 4, searches * 3) << searchMatches << " of " << searches;
}

TEST(DiceRollPlanner, ReducedMotionRunsAreShortAndStartDownwards) {
    const DiceSpec spec = DiceSpec::multi(K::d6, 3);
    const DiceRollOutcome ticket({2, 5, 6});
    const DiceLaunchPlan plan = planFor(diceFlick(1.0), 77);
    for (bool search : {false, true}) {
        const DiceRollTrajectory t = planDiceRoll(plan, 77, true, spec, ticket, search);
        // 97 is the frame bound for a full-strength reduced-motion plan.
        expectWellFormed(t, spec, ticket, 97);
        // Every die's second frame is lower than its first, so reduced-motion runs begin by
        // falling.
        for (const auto& dieFrames : t.frames)
            EXPECT_LT(dieFrames[1].position.y, dieFrames[0].position.y);
    }
}

TEST(DiceRollPlanner, SearchWhereEveryTryEscapesKeepsTheLastTry) {
    // A spin that is not a number: every run leaves the simulation at its first step. (A launch
    // point outside the walls would not do: it is pulled back inside them.)
    DiceLaunchPlan plan = planFor(diceFlick(0.5), 5);
    plan.spin = std::nan("");
    const DiceSpec spec = DiceSpec::multi(K::d8, 2);
    const DiceRollOutcome ticket({3, 7});
    const DiceRollTrajectory t = planDiceRoll(plan, 5, false, spec, ticket);
    EXPECT_FALSE(t.matchesTicket);
    // At most two frames: the start and the step at which the die left.
    EXPECT_LE(t.stepCount(), 2);

    // With no try landing, the search keeps the last one. Re-running try 35 with its own seed and
    // config must give the same frames, bit for bit.
    const DiceTryConfig last = diceTryConfig(kDiceSearchTries - 1);
    SeededRandom random(static_cast<std::uint64_t>(throwTrySeed(5, kDiceSearchTries - 1)));
    const DiceRollRun run = simulateRoll(false, last.gentleDrop, ticket.faces(), plan, random,
                                         false, last.spinScale, spec);
    EXPECT_FALSE(run.landed);
    EXPECT_EQ(t.frames, run.frames);
}

TEST(DiceRollPlanner, NonFiniteDieCountsAsEscapedAndLeavesNoNaNFrame) {
    // A spin that is not a number: the engine drops the die from the simulation at once; the run
    // must end there as escaped, not hang on for hundreds of frames or report a landing.
    DiceLaunchPlan plan = planFor(diceFlick(0.5), 9);
    plan.spin = std::nan("");
    const DiceSpec spec = DiceSpec::multi(K::d6, 2);
    const DiceRollOutcome ticket({1, 2});
    SeededRandom random(9);
    // Run directly: a non-finite die must end neither landed nor settled.
    const DiceRollRun run = simulateRoll(true, false, std::nullopt, plan, random, false, 1.0, spec);
    EXPECT_FALSE(run.landed);
    EXPECT_FALSE(run.settled);
    for (bool search : {false, true}) {
        const DiceRollTrajectory t = planDiceRoll(plan, 9, false, spec, ticket, search);
        // A bound of 3 frames means the run stopped at once instead of carrying on after the die
        // left.
        expectWellFormed(t, spec, ticket, 3);
        EXPECT_FALSE(t.matchesTicket);
    }
}

TEST(DiceRollPlanner, SearchMatchesWithoutRunningLaterTries) {
    // A run that matches is what a later re-run of its try gives; tries before it did not match.
    const DiceSpec spec = DiceSpec::single(K::d20);
    const DiceRollOutcome ticket({17});
    const DiceLaunchPlan plan = planFor(diceFlick(0.4), 123);
    const DiceRollTrajectory t = planDiceRoll(plan, 123, false, spec, ticket);
    ASSERT_TRUE(t.matchesTicket);
    int matchedTry = -1;
    // Tries are replayed in search order and stop at the first one that settles exactly on the
    // ticket's faces.
    for (int i = 0; i < kDiceSearchTries && matchedTry < 0; ++i) {
        const DiceTryConfig config = diceTryConfig(i);
        SeededRandom random(static_cast<std::uint64_t>(throwTrySeed(123, i)));
        const std::optional<std::vector<int>> faces =
            config.startOnTicketFaces ? std::optional(ticket.faces()) : std::nullopt;
        const DiceRollRun run = simulateRoll(false, config.gentleDrop, faces, plan, random, false,
                                             config.spinScale, spec);
        if (run.settled && run.finalFaces == ticket.faces()) {
            matchedTry = i;
            EXPECT_EQ(run.frames, t.frames);
        } else {
            // Every earlier try must differ, which shows the search returned the first match and
            // not a later one.
            EXPECT_NE(run.frames, t.frames) << "try " << i;
        }
    }
    EXPECT_GE(matchedTry, 0);
}

TEST(DiceRollPlanner, SameSeedGivesBitIdenticalPlansOnAnyThread) {
    const DiceSpec spec = DiceSpec::mixed({K::d6, K::d12, K::d20});
    const DiceRollOutcome ticket({4, 9, 20});
    const DiceLaunchPlan plan = planFor(diceFlick(0.8), 2024);
    const DiceRollTrajectory first = planDiceRoll(plan, 2024, false, spec, ticket, false);
    // Same inputs and seed give an equal trajectory, not just the same faces.
    EXPECT_EQ(planDiceRoll(plan, 2024, false, spec, ticket, false), first);
    // Another seed gives another throw.
    EXPECT_NE(planDiceRoll(plan, 2025, false, spec, ticket, false).frames, first.frames);

    constexpr int kThreads = 4;
    std::vector<DiceRollTrajectory> results(kThreads);
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k) {
        // Each thread writes only its own slot, and all are joined before the results are read.
        threads.emplace_back([&, k] {
            results[static_cast<std::size_t>(k)] =
                planDiceRoll(plan, 2024, false, spec, ticket, false);
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ(result, first);
}

TEST(DiceRollPlanner, CancelledTokenStopsThePlan) {
    PlanCancelToken token;
    token.cancel();
    // A token cancelled before the call makes the planner throw instead of returning a plan.
    EXPECT_THROW(planDiceRoll(planFor(diceFlick(0.5), 1), 1, false, DiceSpec::d6(),
                              DiceRollOutcome({3}), true, &token),
                 PlanCancelledError);
}

// Stores the task's value, or its exception, into shared state and then sets `done`. Shared
// ownership keeps that state alive for both the test and the suspended coroutine, however the two
// finish.
QCoro::Task<> awaitTrajectory(QCoro::Task<DiceRollTrajectory> task,
                              std::shared_ptr<std::optional<DiceRollTrajectory>> result,
                              std::shared_ptr<std::exception_ptr> error,
                              std::shared_ptr<bool> done) {
    try {
        *result = co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

TEST(DiceRollPlanner, WorkerReturnsTheSamePlanAndStopsAtItsDeadline) {
    const DiceSpec spec = DiceSpec::multi(K::d12, 3);
    const DiceRollOutcome ticket({1, 5, 12});
    const DiceLaunchPlan plan = planFor(diceFlick(0.7), 31);
    const DiceRollTrajectory expected = planDiceRoll(plan, 31, false, spec, ticket, false);

    {
        VirtualClock clock;
        auto result = std::make_shared<std::optional<DiceRollTrajectory>>();
        auto error = std::make_shared<std::exception_ptr>();
        auto done = std::make_shared<bool>(false);
        awaitTrajectory(runPlanOnWorker<DiceRollTrajectory>(
                            clock, kDicePlanDeadlineMs,
                            [=](const PlanCancelToken& token) {
                                return planDiceRoll(plan, 31, false, spec, ticket, false, &token);
                            }),
                        result, error, done);
        // Events are pumped until the coroutine has finished, because the worker's result arrives
        // through the event loop.
        ASSERT_TRUE(testing::processEventsUntil([&] { return *done; }));
        ASSERT_TRUE(result->has_value());
        EXPECT_EQ(**result, expected);
    }

    // A search still running at its deadline: the caller gets TimeoutError, and the planner sees
    // the cancelled token at its next step. (The planner waits for the deadline before it starts,
    // so the test does not depend on how fast the search is.)
    VirtualClock clock;
    auto result = std::make_shared<std::optional<DiceRollTrajectory>>();
    auto error = std::make_shared<std::exception_ptr>();
    auto done = std::make_shared<bool>(false);
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto stoppedByCancel = std::make_shared<std::atomic<bool>>(false);
    awaitTrajectory(runPlanOnWorker<DiceRollTrajectory>(
                        clock, kDicePlanDeadlineMs,
                        [=](const PlanCancelToken& token) {
                            *started = true;
                            // The wait on cancellation is capped at `test::kHangMs`, so a missing
                            // cancel cannot hang the test.
                            QDeadlineTimer limit(test::kHangMs);
                            while (!token.cancelled() && !limit.hasExpired())
                                QThread::msleep(1);
                            try {
                                return planDiceRoll(plan, 31, false, spec, ticket, true, &token);
                            } catch (const PlanCancelledError&) {
                                *stoppedByCancel = true;
                                throw;
                            }
                        }),
                    result, error, done);
    ASSERT_TRUE(testing::processEventsUntil([&] { return started->load(); }));
    // One millisecond short of the deadline nothing may have finished. The final millisecond must
    // then trigger the timeout.
    clock.advance(kDicePlanDeadlineMs - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(*done);
    clock.advance(1);
    ASSERT_TRUE(testing::processEventsUntil([&] { return *done; }));
    EXPECT_FALSE(result->has_value());
    // The caller sees `TimeoutError` with no result, not the planner's own cancellation error.
    EXPECT_THROW(std::rethrow_exception(*error), TimeoutError);
    // After the timeout the token is cancelled, and the planner throws `PlanCancelledError` at its
    // next step.
    EXPECT_TRUE(testing::processEventsUntil([&] { return stoppedByCancel->load(); }));
}

TEST(DiceRollPlanner, LaunchClusterStartsInsideTheInnerWallsWhereverItIsHeld) {
    // Six dice of the largest kind, held at every edge and corner of the stage.
    for (const DiceSpec& spec :
         {DiceSpec::multi(K::d6, 6), DiceSpec::multi(K::d20, 6),
          DiceSpec::mixed({K::d6, K::d8, K::d12, K::d20, K::d20, K::d6}), DiceSpec::d12()}) {
        // Hold points at the four corners, the four edge midpoints and the centre of the stage.
        for (double px : {-1.0, 0.0, 1.0}) {
            for (double py : {-1.0, 0.0, 1.0}) {
                SCOPED_TRACE(spec.toString() + " held at " + std::to_string(px) + "," +
                             std::to_string(py));
                const DiceLaunchPlan plan = DiceLaunchPlan::fromGesture(
                    diceFlick(0.9), {px, py}, 11, DiceTableView::fromCameraOffset(0, 10, 17));
                for (bool onFaces : {false, true}) {
                    SeededRandom random(3);
                    std::optional<std::vector<int>> faces;
                    if (onFaces)
                        faces = std::vector<int>(static_cast<std::size_t>(spec.dieCount()), 1);
                    const auto states =
                        diceLaunchStates(spec, plan, random, faces, false, 1.0, false);
                    for (std::size_t i = 0; i < states.size(); ++i) {
                        const double r = dieBoundingRadius(spec.dice()[i], states[i].scale);
                        // Each die's centre plus its bounding radius must stay within
                        // `kInnerWallFace`, allowing 1e-4, on both x and z.
                        EXPECT_LE(std::abs(states[i].position.x) + r, kInnerWallFace + 1e-4);
                        EXPECT_LE(std::abs(states[i].position.z) + r, kInnerWallFace + 1e-4);
                    }
                }
            }
        }
    }
}

TEST(DiceRollPlanner, ParallelSearchKeepsTheTryOfTheSerialSearch) {
    struct Case {
        DiceSpec spec;
        std::vector<int> faces;
        double strength;
        std::int64_t seed;
    };
    // The seed 2147483000 lies within 647 of 2^31 - 1, so the seeds of try 1 onward pass the
    // 32-bit limit.
    const Case cases[] = {
        {DiceSpec::d20(), {17}, 0.3, 41},
        {DiceSpec::multi(K::d6, 3), {6, 6, 1}, 0.8, 977},
        {DiceSpec::mixed({K::d8, K::d12}), {8, 1}, 0.55, 2147483000},
        {DiceSpec::multi(K::d20, 6), {1, 2, 3, 4, 5, 20}, 1.0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec.toString());
        const DiceLaunchPlan plan = planFor(diceFlick(c.strength), c.seed);
        const DiceRollOutcome ticket(c.faces);
        const auto serial = planDiceRoll(plan, c.seed, false, c.spec, ticket, true, nullptr,
                                         DiceSearchMode::serial);
        const auto parallel = planDiceRoll(plan, c.seed, false, c.spec, ticket, true, nullptr,
                                           DiceSearchMode::parallel);
        // The parallel search must return the same trajectory as the serial one, which means the
        // same try is chosen.
        EXPECT_EQ(parallel, serial);
    }
}

TEST(DiceRollPlanner, CancelledParallelSearchThrows) {
    PlanCancelToken token;
    token.cancel();
    // A cancelled token also stops a search over two dice with an exception.
    EXPECT_THROW(planDiceRoll(planFor(diceFlick(0.5), 3), 3, false, DiceSpec::twoD6(),
                              DiceRollOutcome({2, 5}), true, &token),
                 PlanCancelledError);
}

}  // namespace
}  // namespace vaylo
