/*
 * Drives World through its stepping and bookkeeping. internalStep runs one solver step, and step
 * advances time through a fixed-step accumulator with interpolated poses. It also checks body add
 * and remove with index compaction and pair-matrix size, the collide, step and wakeup events,
 * sleeping and waking thresholds, and the handling of bodies whose state turns non-finite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "toolkit/core/debug_log.h"

#include "app/physics/equations/contact_equation.h"
#include "app/physics/objects/body.h"
#include "app/physics/rigid_body_shapes/box.h"
#include "app/physics/world/world.h"
#include "tests/physics/physics_expect.h"

namespace vaylo::physics {
namespace {

using testing::box;

TEST(WorldTest, TimeAndSubStepping) {
    World world;
    // internalStep counts a step but leaves time alone. Only step advances time.
    world.internalStep(1.0 / 60);
    EXPECT_EQ(world.time, 0.0);
    EXPECT_EQ(world.stepNumber, 1);
    world.step(1.0 / 60);
    EXPECT_DOUBLE_EQ(world.time, 1.0 / 60);

    World fixed;
    // 0.05 s of elapsed time at steps of 1/60 runs exactly three substeps and leaves almost
    // nothing in the accumulator.
    fixed.step(1.0 / 60, 0.05);
    EXPECT_EQ(fixed.stepNumber, 3);
    EXPECT_GE(fixed.accumulator, 0.0);
    EXPECT_LT(fixed.accumulator, 1e-9);
    EXPECT_DOUBLE_EQ(fixed.time, 0.05);

    World slow;
    // Only 10 substeps run, yet time still advances by the full second and the leftover stays
    // below one step.
    slow.step(1.0 / 60, 1.0);
    EXPECT_EQ(slow.stepNumber, 10);  // the skipped 50 steps are dropped, not carried
    EXPECT_GE(slow.accumulator, 0.0);
    EXPECT_LT(slow.accumulator, 1.0 / 60);
    EXPECT_DOUBLE_EQ(slow.time, 1.0);
}

TEST(WorldTest, InterpolatesPosesBetweenSteps) {
    World world;
    auto body = box(Vec3(), Vec3(1, 1, 1), 1);
    body->velocity.set(6, 0, 0);
    body->linearDamping = 0;
    world.addBody(body);
    // At 6 per second, one step of 0.1 moves the body 0.6. The 0.05 left over is half a step, so
    // the interpolated pose sits halfway between 0 and 0.6, at 0.3.
    world.step(0.1, 0.15);  // one step of 0.1 and half a step left over
    EXPECT_NEAR(body->position.x, 0.6, 1e-6);
    EXPECT_NEAR(world.accumulator, 0.05, 1e-9);
    EXPECT_NEAR(body->interpolatedPosition.x, 0.3, 1e-6);
}

TEST(WorldTest, BodiesAndIndices) {
    World world;
    int added = 0, removed = 0;
    world.addEventListener("addBody", EventListener([&](Event&) { ++added; }));
    world.addEventListener("removeBody", EventListener([&](Event&) { ++removed; }));
    // Three boxes give a pair matrix of 3 entries, one per pair. After one is removed the
    // remaining 2 leave 1 entry.
    auto a = box(Vec3(), Vec3(1, 1, 1), 1), b = box(Vec3(), Vec3(1, 1, 1), 1),
         c = box(Vec3(), Vec3(1, 1, 1), 1);
    world.addBody(a);
    world.addBody(b);
    world.addBody(a);  // already in: nothing
    world.addBody(c);
    EXPECT_EQ(added, 3);
    EXPECT_EQ(c->index, 2);
    EXPECT_EQ(world.collisionMatrix.matrix().size(), 3u);
    world.removeBody(a.get());
    world.removeBody(a.get());  // not in the world any more: no event
    EXPECT_EQ(removed, 1);
    // Indices are compacted after a removal.
    EXPECT_EQ(b->index, 0);
    EXPECT_EQ(c->index, 1);
    EXPECT_EQ(a->index, 0);  // keeps its old index
    EXPECT_EQ(world.bodiesById.count(a->id), 0u);
    EXPECT_EQ(world.collisionMatrix.matrix().size(), 1u);
    EXPECT_EQ(world.getShapeById(c->shapes[0]->id), c->shapes[0].get());
    EXPECT_EQ(world.getShapeById(a->shapes[0]->id), nullptr);
    // Re-adding after removal works, and the matrix stays bounded through many cycles.
    for (int i = 0; i < 100; ++i) {
        world.addBody(a);
        world.removeBody(a.get());
    }
    EXPECT_EQ(world.collisionMatrix.matrix().size(), 1u);
}

TEST(WorldTest, ConstraintsMakeTheStepFail) {
    World world;
    // internalStep throws if any constraint is present.
    world.constraints.push_back(std::make_shared<Constraint>());
    EXPECT_THROW(world.internalStep(1.0 / 60), std::logic_error);
}

TEST(WorldTest, CollideFiresOnBothBodiesForEveryContactOfEveryStep) {
    World world;
    world.gravity.set(0, -10, 0);
    auto ground = box(Vec3(), Vec3(5, 1, 5), 0);
    // The ground's top is at y = 1 and the box's bottom at 0.999, so they overlap by 0.001 and
    // every step yields four corner contacts. collide fires on both bodies once per contact.
    auto top = box(Vec3(0, 1.999, 0), Vec3(1, 1, 1), 1);
    world.addBody(ground);
    world.addBody(top);
    int onGround = 0, onTop = 0;
    Body* otherOfTop = nullptr;
    ContactEquation* contactOfTop = nullptr;
    ground->addEventListener("collide", EventListener([&](Event&) { ++onGround; }));
    top->addEventListener("collide", EventListener([&](Event& e) {
                              ++onTop;
                              auto& collide = static_cast<CollideEvent&>(e);
                              otherOfTop = collide.body;
                              contactOfTop = collide.contact;
                          }));
    int contacts = 0;
    for (int i = 0; i < 10; ++i) {
        world.internalStep(1.0 / 60);
        contacts += static_cast<int>(world.contactEquations.size());
    }
    EXPECT_EQ(contacts, 40);  // four corners, every step
    EXPECT_EQ(onGround, contacts);
    EXPECT_EQ(onTop, contacts);
    EXPECT_EQ(otherOfTop, ground.get());
    EXPECT_NE(contactOfTop, nullptr);
}

TEST(WorldTest, StepEventsSeeSolvedVelocitiesAndIntegratedPoses) {
    World world;
    world.gravity.set(0, -10, 0);
    auto body = box(Vec3(0, 5, 0), Vec3(1, 1, 1), 1);
    body->linearDamping = 0;
    world.addBody(body);
    double preVelocity = 0, preY = 0, postY = 0;
    Vec3 postForce(1, 1, 1);
    world.addEventListener("preStep", EventListener([&](Event&) {
                               preVelocity = body->velocity.y;
                               preY = body->position.y;
                           }));
    world.addEventListener("postStep", EventListener([&](Event&) {
                               postY = body->position.y;
                               postForce = body->force;
                           }));
    // After a 0.1 step, gravity gives velocity -1. The position then moves by that new velocity
    // times 0.1, from 5 to 4.9. By postStep the force has been cleared.
    world.internalStep(0.1);
    EXPECT_EQ(preVelocity, 0.0);  // gravity is a force: it lands in integrate
    EXPECT_EQ(preY, 5.0);
    EXPECT_NEAR(postY, 4.9, 1e-6);
    EXPECT_TRUE(postForce.isZero());
}

TEST(WorldTest, SleepingNeedsAllowSleepAndAdvancingTime) {
    for (const bool allow : {false, true}) {
        World world;
        world.allowSleep = allow;
        auto body = box(Vec3(), Vec3(1, 1, 1), 1);
        world.addBody(body);
        world.step(0.1);
        // A body at rest becomes sleepy after one step, but only when allowSleep is set.
        EXPECT_EQ(body->sleepState, allow ? BodySleepStates::sleepy : BodySleepStates::awake);
        for (int i = 0; i < 10; ++i) {
            // Without advancing time the sleep timer cannot run out.
            world.internalStep(0.1);  // time stands still
        }
        EXPECT_NE(body->sleepState, BodySleepStates::sleeping);
        for (int i = 0; i < 12; ++i) {
            // 1.2 s more of real stepping is enough to fall asleep when sleep is allowed.
            world.step(0.1);
        }
        EXPECT_EQ(body->sleepState, allow ? BodySleepStates::sleeping : BodySleepStates::awake);
    }
}

TEST(WorldTest, ContactWakesASleeperOnlyAboveTwiceTheSquaredLimit) {
    for (const double speed : {0.15, 0.13}) {  // √2 · 0.1 ≈ 0.1414
        World world;
        auto sleeper = box(Vec3(0, 0, 0), Vec3(1, 1, 1), 1);
        // The boxes overlap by 0.01 along x.
        auto pusher = box(Vec3(1.99, 0, 0), Vec3(1, 1, 1), 1);
        sleeper->sleep();
        pusher->velocity.set(-speed, 0, 0);
        world.addBody(sleeper);
        world.addBody(pusher);
        bool wokeBeforeSolve = false;
        sleeper->addEventListener(
            "wakeup", EventListener([&](Event&) { wokeBeforeSolve = sleeper->velocity.isZero(); }));
        world.internalStep(1.0 / 60);
        if (speed > 0.1414) {
            EXPECT_EQ(sleeper->sleepState, BodySleepStates::awake);
            // The wakeup event fires while the sleeper's velocity is still zero. The solve that
            // follows in the same step then pushes it in -x.
            EXPECT_TRUE(wokeBeforeSolve);
            EXPECT_LT(sleeper->velocity.x, 0.0);  // and the same step's solve pushed it
        } else {
            EXPECT_EQ(sleeper->sleepState, BodySleepStates::sleeping);
        }
    }
}

TEST(WorldTest, NonFiniteBodyIsFlaggedAndKeptOutOfContacts) {
    World world;
    ScopedDebugLogCapture capture;
    world.gravity.set(0, -10, 0);
    auto ground = box(Vec3(), Vec3(5, 1, 5), 0);
    auto poisoned = box(Vec3(0, 1.99, 0), Vec3(1, 1, 1), 1);
    auto neighbour = box(Vec3(0, 3.98, 0), Vec3(1, 1, 1), 1);
    world.addBody(ground);
    world.addBody(poisoned);
    world.addBody(neighbour);
    // The NaN must be flagged and logged only once, kept out of every contact, and must not spread
    // to the neighbour or the ground.
    poisoned->velocity.set(std::numeric_limits<double>::quiet_NaN(), 0, 0);
    for (int i = 0; i < 30; ++i) {
        world.internalStep(1.0 / 60);
    }
    EXPECT_TRUE(poisoned->nonFiniteState);
    EXPECT_TRUE(capture.contains("has a non-finite state"));
    EXPECT_EQ(capture.lines().size(), 1u);  // once, not every step
    EXPECT_TRUE(neighbour->hasFiniteState());
    EXPECT_TRUE(ground->hasFiniteState());
    for (ContactEquation* c : world.contactEquations) {
        EXPECT_NE(c->bi, poisoned.get());
        EXPECT_NE(c->bj, poisoned.get());
    }
    // A repaired body takes part again.
    poisoned->velocity.setZero();
    world.internalStep(1.0 / 60);
    EXPECT_FALSE(poisoned->nonFiniteState);
}

TEST(WorldTest, FiniteStateCheckSeesEveryComponent) {
    // The largest float is still finite, so alternating ±max in every component must pass.
    const float big = std::numeric_limits<float>::max();
    auto body = box(Vec3(), Vec3(1, 1, 1), 1);
    // Largest floats everywhere (and of both signs) are still finite.
    std::vector<float*> components = {
        &body->position.x,        &body->position.y,        &body->position.z,
        &body->velocity.x,        &body->velocity.y,        &body->velocity.z,
        &body->angularVelocity.x, &body->angularVelocity.y, &body->angularVelocity.z,
        &body->quaternion.x,      &body->quaternion.y,      &body->quaternion.z,
        &body->quaternion.w,      &body->force.x,           &body->force.y,
        &body->force.z,           &body->torque.x,          &body->torque.y,
        &body->torque.z};
    for (std::size_t i = 0; i < components.size(); ++i) {
        *components[i] = i % 2 ? big : -big;
    }
    EXPECT_TRUE(body->hasFiniteState());
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    // Each component in turn is set to NaN, +inf and -inf and then restored, so one bad component
    // alone must fail the check.
    for (float* component : components) {
        for (float value : bad) {
            const float kept = *component;
            *component = value;
            EXPECT_FALSE(body->hasFiniteState()) << value;
            *component = kept;
        }
    }
    // Opposite infinities do not cancel out.
    body->force.x = std::numeric_limits<float>::infinity();
    body->torque.y = -std::numeric_limits<float>::infinity();
    EXPECT_FALSE(body->hasFiniteState());
}

}  // namespace
}  // namespace vaylo::physics
