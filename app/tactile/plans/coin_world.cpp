/*
 * Builds the physics pieces of the coin room from the shared collider tables. One step makes a
 * world holding the room's static boxes. The launcher boxes are added separately and returned, so
 * a caller can remove them later. Another step makes the coin body, returned outside any world,
 * and a last one sets its launch velocities.
 */
#include "app/tactile/plans/coin_world.h"

#include "app/physics/collision/naive_broadphase.h"
#include "app/physics/material/contact_material.h"
#include "app/physics/objects/body.h"
#include "app/physics/rigid_body_shapes/box.h"
#include "app/physics/rigid_body_shapes/cylinder.h"
#include "app/physics/solver/gs_solver.h"
#include "app/physics/solver/split_solver.h"
#include "app/physics/world/world.h"

#include <algorithm>
#include <cmath>

namespace vaylo {

namespace {

// Converts the tactile vectors to physics vectors; a mass of 0 makes the box static.
std::shared_ptr<physics::Body> staticBox(const CoinColliderBox& box) {
    const physics::Vec3 half(box.halfExtents.x, box.halfExtents.y, box.halfExtents.z);
    const physics::Vec3 at(box.position.x, box.position.y, box.position.z);
    return std::make_shared<physics::Body>(at, std::make_shared<physics::Box>(half),
                                           physics::BodyOptions{.mass = 0.0});
}

}  // namespace

std::unique_ptr<physics::World> buildCoinWorld() {
    auto world = std::make_unique<physics::World>();
    world->gravity.set(0.0, -12.5, 0.0);
    world->quatNormalizeSkip = 0;
    world->quatNormalizeFast = false;
    world->allowSleep = true;
    world->broadphase = std::make_shared<physics::NaiveBroadphase>();
    // The split solver's own iteration count and tolerance govern every solve.
    world->solver = std::make_shared<physics::SplitSolver>(std::make_shared<physics::GSSolver>());

    // The world's default contact material covers every pair, since this function adds no other
    // material.
    physics::ContactMaterial& contact = *world->defaultContactMaterial;
    contact.friction = 0.46;
    contact.restitution = 0.36;
    contact.contactStiffness = 1e9;
    contact.contactRelaxation = 4.0;

    for (const CoinColliderBox& box : coinRoomColliders())
        world->addBody(staticBox(box));
    return world;
}

// Returns the same shared pointers the world holds, so the caller can pass them to removeBody
// later.
std::vector<std::shared_ptr<physics::Body>> addCoinLauncherColliders(physics::World& world) {
    std::vector<std::shared_ptr<physics::Body>> added;
    added.reserve(coinLauncherColliders().size());
    for (const CoinColliderBox& box : coinLauncherColliders()) {
        added.push_back(staticBox(box));
        world.addBody(added.back());
    }
    return added;
}

std::shared_ptr<physics::Body> buildCoinBody(const physics::Quat& orientation,
                                             const physics::Vec3& position, double strength) {
    // The same NaN and clamp rule as the launch plan. Linear damping then runs from 0.09 at s 0 to
    // 0.055 at s 1, and is 0.0725 at s 0.5.
    const double s = std::isnan(strength) ? 0.0 : std::clamp(strength, 0.0, 1.0);
    auto coin = std::make_shared<physics::Body>(
        physics::Vec3(position.x, position.y, position.z),
        std::make_shared<physics::Cylinder>(0.47, 0.47, 0.168, 20),
        physics::BodyOptions{.mass = 0.18,
                             .linearDamping = 0.055 + 0.035 * (1.0 - s),
                             .angularDamping = 0.075,
                             .sleepSpeedLimit = 0.16,
                             .sleepTimeLimit = 0.32});
    // The orientation is set after construction, on the body's own quaternion.
    coin->quaternion.set(orientation.x, orientation.y, orientation.z, orientation.w);
    return coin;
}

void applyCoinLaunch(physics::Body& body, const CoinLaunchPlan& plan, int spinSign,
                     double spinScale) {
    // Velocities are set outright, replacing whatever the body had.
    const CoinTossImpulse v = coinLaunchVelocities(plan, spinSign, spinScale);
    body.velocity.set(v.linear.x, v.linear.y, v.linear.z);
    body.angularVelocity.set(v.angular.x, v.angular.y, v.angular.z);
}

}  // namespace vaylo
