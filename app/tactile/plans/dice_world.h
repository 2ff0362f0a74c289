// The closed dice table a throw is simulated on, and the dice's collision shapes. Every run
// builds its own world and owns it alone, so runs share nothing and can go to any worker thread
// (the world's id counters and logger belong to the thread that builds it).
#pragma once

#include "app/tactile/die_kind.h"

#include <memory>

namespace vaylo::physics {
class Shape;
class World;
}  // namespace vaylo::physics

namespace vaylo {

// Size of the table's gravity, straight down.
inline constexpr double kDiceWorldGravity = 100.0;

// Gravity (0, -kDiceWorldGravity, 0), exact quaternion normalisation every step, no sleeping,
// all-pairs broadphase, a split solver over a 30-iteration Gauss-Seidel solver, and the default
// contact (friction 0.8, restitution 0.2, stiffness 1e9, relaxation 4) for every die contact.
// Static bodies, in this order: the floor (top at y = 0), the inner walls at x = -12.4, 12.4,
// z = -12.4, 12.4 and the outer walls at +-14.45 likewise. No dice.
std::unique_ptr<physics::World> buildDiceWorld();

// A d6 is a Box, the other kinds a ConvexPolyhedron, sized by scale (diceScaleForSpecAt).
std::shared_ptr<physics::Shape> buildDieShape(DieKind kind, double scale);

}  // namespace vaylo
