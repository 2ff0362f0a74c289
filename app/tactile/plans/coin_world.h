// The coin's room on the physics engine: the world, the launcher boxes, the coin body and its
// launch. The flip planner builds one world per simulation; the coin stage's playground builds
// one more from the same steps after the reveal.
//
// Threading: a world and its bodies belong to the thread that builds them. The collider tables
// they are made from are immutable and shared.
#pragma once

#include "app/tactile/plans/coin_flip_plan.h"
#include "app/tactile/tactile_math.h"

#include <memory>
#include <vector>

namespace vaylo::physics {
class Body;
class World;
}  // namespace vaylo::physics

namespace vaylo {

// Gravity (0, -12.5, 0), exact quaternion normalisation, sleeping on, friction 0.46 and
// restitution 0.36 on every contact (stiffness 1e9, relaxation 4), a split solver over a
// Gauss-Seidel solver, the all-pairs broadphase and the six static boxes of the room.
std::unique_ptr<physics::World> buildCoinWorld();

// Adds the four launcher boxes and returns them in the order of coinLauncherColliders().
std::vector<std::shared_ptr<physics::Body>> addCoinLauncherColliders(physics::World& world);

// The coin: a 20-sided cylinder of radius 0.47 and height 0.168 about its local y, mass 0.18,
// damped more the weaker the throw. Not added to any world.
std::shared_ptr<physics::Body> buildCoinBody(const physics::Quat& orientation,
                                             const physics::Vec3& position, double strength);

// Sets the coin's velocities for a plan (coinLaunchVelocities).
void applyCoinLaunch(physics::Body& body, const CoinLaunchPlan& plan, int spinSign,
                     double spinScale);

}  // namespace vaylo
