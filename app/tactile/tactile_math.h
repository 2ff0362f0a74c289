// Rotation helpers of the tactile layer over the physics engine's vector and quaternion (die
// faces, poses in trajectories). The engine's types store floats and compute in doubles,
// rounding once on store, so a pose copied from a body is exact and face tests agree with the
// engine's rotations.
#pragma once

#include "app/physics/math/quat.h"
#include "app/physics/math/vec3.h"

namespace vaylo {

// q v q*.
physics::Vec3 rotate(const physics::Quat& q, const physics::Vec3& v);
// a * b: b applied first, then a.
physics::Quat multiply(const physics::Quat& a, const physics::Quat& b);
// Rotation by angle radians about axis (expected unit length).
physics::Quat axisAngle(const physics::Vec3& axis, double angle);

}  // namespace vaylo
