/*
 * Runs whole-world dice simulations and checks properties that must hold whatever changes in the
 * engine. Thrown dice must settle at their resting height without sinking and then sleep. Fast
 * dice must stay inside the table, free flight must never gain energy or spin, and the same scene
 * must give bit-identical results. Every test steps through advance or internalStep with the fixed
 * kStep. The determinism and pin tests share runMixedThrow, which builds a fresh six-die scene and
 * records all body state after every step, compared later with memcmp or folded into a hash.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "tests/physics/dice_fixtures.h"

namespace vaylo::physics {
namespace {

using fixtures::Die;
// One fixed step for every run, so snapshots from separate runs hold the same step sequence and
// can be compared byte for byte.
constexpr double kStep = 1.0 / 120.0;
const Die kDice[] = {Die::d6, Die::d8, Die::d12, Die::d20};

// Calls internalStep directly and advances world.time by the same step itself, so time always
// equals the number of steps times kStep.
void advance(World& world, int steps) {
    for (int i = 0; i < steps; ++i) {
        world.internalStep(kStep);
        world.time += kStep;
    }
}

// 720 steps are 6 s at 120 Hz; the first 240 (2 s) count as impact, and the rest must show the die
// resting on the floor.
TEST(InvariantsTest, DiceComeToRestAtTheirHeightNeverSinkAndSleep) {
    for (const Die die : kDice) {
        SCOPED_TRACE(fixtures::dieName(die));
        auto world = fixtures::buildDiceTable();
        // Sleeping is off by default in this check unless enabled, and the test expects the die
        // asleep at the end.
        world->allowSleep = true;
        // The same 0.82 of the fixture scale is used by the other dice scenes in this file.
        const double scale = fixtures::dieScale(die) * 0.82;
        auto body = fixtures::makeDie(die, scale, Vec3(1, 9, -2));
        body->quaternion = Quat(0.3, -0.2, 0.5, 0.8);
        // The components square-sum to 1.02, so they must be normalized to be a rotation.
        body->quaternion.normalize();
        body->angularVelocity.set(4, -3, 6);
        body->velocity.set(6, -10, 3);
        world->addBody(body);
        // Expected centre height once at rest, checked against position.y after the last step.
        const double rest = fixtures::restHeight(*body->shapes[0]);
        // Large start values so the first measured bottom replaces them.
        double lowestOnImpact = 1e9, lowestAtRest = 1e9;
        bool slept = false;
        for (int i = 0; i < 720; ++i) {
            advance(*world, 1);
            Vec3 min, max;
            // min.y is the lowest point of the rotated die, tracked separately before and after
            // step 240.
            body->shapes[0]->calculateWorldAABB(body->position, body->quaternion, min, max);
            // Impacts may dip by part of one step's travel; once down, a die stays on the floor.
            (i < 240 ? lowestOnImpact : lowestAtRest) =
                std::min(i < 240 ? lowestOnImpact : lowestAtRest, double(min.y));
        }
        // Read only after the final step, so a die that slept and woke again fails.
        slept = body->sleepState == BodySleepStates::sleeping;
        EXPECT_TRUE(slept);
        EXPECT_GT(lowestOnImpact, -0.5);
        EXPECT_GT(lowestAtRest, -0.01);
        EXPECT_NEAR(body->position.y, rest, 2e-3);
    }
}

// Each step moves the sideways die 60/120 = 0.5 units and the falling one about 0.67, far more
// than a typical contact depth. ASSERT stops at the first step a centre leaves the bounds.
TEST(InvariantsTest, NoTunnellingThroughFloorOrWallsAtThrowSpeeds) {
    // Faster than any planned throw: 60 units/s sideways into a wall, 80 down into the floor.
    for (const Die die : kDice) {
        SCOPED_TRACE(fixtures::dieName(die));
        auto world = fixtures::buildDiceTable();
        const double scale = fixtures::dieScale(die) * 0.82;
        auto sideways = fixtures::makeDie(die, scale, Vec3(0, 4, 0));
        sideways->velocity.set(60, 5, 0);
        auto downwards = fixtures::makeDie(die, scale, Vec3(-6, 20, -6));
        downwards->velocity.set(0, -80, 0);
        world->addBody(sideways);
        world->addBody(downwards);
        for (int i = 0; i < 360; ++i) {
            advance(*world, 1);
            for (const auto& b : {sideways, downwards}) {
                ASSERT_LT(std::abs(b->position.x), 11.9f);
                ASSERT_LT(std::abs(b->position.z), 11.9f);
                ASSERT_GT(b->position.y, 0.0f);
            }
        }
    }
}

// Kinetic plus potential energy, with g = 100, must never rise between steps, and angular speed
// must never grow.
TEST(InvariantsTest, FreeFlightNeverGainsEnergy) {
    for (const Die die : kDice) {
        SCOPED_TRACE(fixtures::dieName(die));
        // A default World holding only this body, so nothing is hit during the 240 steps.
        World world;
        world.gravity.set(0, -100, 0);
        auto body = fixtures::makeDie(die, fixtures::dieScale(die), Vec3(0, 50, 0));
        body->velocity.set(3, 40, -2);
        body->angularVelocity.set(7, -5, 11);
        world.addBody(body);
        auto energy = [&] {
            // The 100.0 must match the gravity magnitude set above; rotational energy is left out
            // and checked through angular speed instead.
            return 0.5 * body->mass * body->velocity.lengthSquared() +
                   body->mass * 100.0 * body->position.y;
        };
        double e = energy();
        double spin = body->angularVelocity.length();
        for (int i = 0; i < 240; ++i) {
            world.internalStep(kStep);
            const double next = energy();
            // The relative allowance of 1e-9 of |e| absorbs rounding in the double energy sum.
            ASSERT_LE(next, e + 1e-9 * std::abs(e));
            ASSERT_LE(body->angularVelocity.length(), spin);
            e = next;
            spin = body->angularVelocity.length();
        }
    }
}

// A busy scene: the mixed six thrown together so they collide with each other and the walls.
std::unique_ptr<World> mixedThrow(std::vector<std::shared_ptr<Body>>& dice) {
    auto world = fixtures::buildDiceTable();
    // Start positions trace as x = -6, -3.5, -1 repeating, y = 6 to 11 and z = -3 for the first
    // three and 1 for the rest. Velocities run from (14, 6, 9) for i = 0 to (9, 6, -6) for i = 5,
    // so the dice cross paths.
    const Die kinds[] = {Die::d6, Die::d8, Die::d12, Die::d20, Die::d6, Die::d20};
    for (int i = 0; i < 6; ++i) {
        const double scale = fixtures::dieScale(kinds[i]) * 0.82;
        auto body =
            fixtures::makeDie(kinds[i], scale, Vec3(-6 + 2.5 * (i % 3), 6 + i, -3 + 4 * (i / 3)));
        body->quaternion = Quat(0.1 * i, 0.7, -0.3, 0.5);
        body->quaternion.normalize();
        body->velocity.set(14 - i, 6, 9 - 3 * i);
        body->angularVelocity.set(5 - i, 2 * i, -4);
        world->addBody(body);
        // The caller keeps the same body pointers and reads their state after each step.
        dice.push_back(body);
    }
    return world;
}

// Each capture appends 13 floats per body in body order, so 480 steps of six dice give 37440
// values. The order matters to both memcmp and the hash.
struct Snapshot {
    std::vector<float> values;
    void capture(const std::vector<std::shared_ptr<Body>>& dice) {
        for (const auto& b : dice) {
            for (float v :
                 {b->position.x, b->position.y, b->position.z, b->quaternion.x, b->quaternion.y,
                  b->quaternion.z, b->quaternion.w, b->velocity.x, b->velocity.y, b->velocity.z,
                  b->angularVelocity.x, b->angularVelocity.y, b->angularVelocity.z}) {
                values.push_back(v);
            }
        }
    }
};

// A new world per call keeps runs independent. Capturing every step, not only the last, catches a
// divergence that later settles.
Snapshot runMixedThrow(int steps) {
    std::vector<std::shared_ptr<Body>> dice;
    auto world = mixedThrow(dice);
    Snapshot s;
    for (int i = 0; i < steps; ++i) {
        advance(*world, 1);
        s.capture(dice);
    }
    return s;
}

TEST(InvariantsTest, IdenticalTrajectoriesAcrossRunsAndThreads) {
    const Snapshot first = runMixedThrow(480);
    const Snapshot second = runMixedThrow(480);
    Snapshot onWorker;
    // onWorker is written only on the worker thread and read after join.
    std::thread worker([&] { onWorker = runMixedThrow(480); });
    worker.join();
    // Compared bit for bit (memcmp also tells -0 from +0).
    ASSERT_EQ(first.values.size(), second.values.size());
    EXPECT_EQ(
        std::memcmp(first.values.data(), second.values.data(), first.values.size() * sizeof(float)),
        0);
    ASSERT_EQ(first.values.size(), onWorker.values.size());
    EXPECT_EQ(std::memcmp(first.values.data(), onWorker.values.data(),
                          first.values.size() * sizeof(float)),
              0);
}

TEST(InvariantsTest, ConcurrentWorldsOnSeveralThreadsMatchASerialRun) {
    const Snapshot serial = runMixedThrow(240);
    // Sized before the threads start, so the references handed to them never move.
    std::vector<Snapshot> results(4);
    std::vector<std::thread> threads;
    for (auto& r : results) {
        threads.emplace_back([&r] { r = runMixedThrow(240); });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (const auto& r : results) {
        ASSERT_EQ(r.values.size(), serial.values.size());
        EXPECT_EQ(std::memcmp(r.values.data(), serial.values.data(),
                              serial.values.size() * sizeof(float)),
                  0);
    }
}

TEST(InvariantsTest, FixedSceneFinalTransformsArePinned) {
    // A change here means the engine's results changed: intended changes update the pin.
    const Snapshot s = runMixedThrow(600);
    // Folds each float's four bytes, lowest first, by xor then multiply, so one changed bit in any
    // captured value changes the hash.
    std::uint64_t hash = 1469598103934665603ull;
    for (float v : s.values) {
        std::uint32_t bits;
        // memcpy reads the float's bit pattern without breaking aliasing rules.
        std::memcpy(&bits, &v, sizeof bits);
        for (int k = 0; k < 4; ++k) {
            hash ^= (bits >> (8 * k)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }
    // The computed hash is printed so an intended change can update the pin.
    EXPECT_EQ(hash, 11121570640114978229ull) << "hash " << hash;
}

}  // namespace
}  // namespace vaylo::physics
