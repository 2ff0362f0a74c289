/*
 * Thin wrappers that forward tactile rotation calls to the physics engine's Quat methods; multiply
 * has multiply2 write a*b into a new quaternion.
 */
#include "app/tactile/tactile_math.h"

namespace vaylo {

physics::Vec3 rotate(const physics::Quat& q, const physics::Vec3& v) {
    return q.vmult(v);
}

physics::Quat multiply(const physics::Quat& a, const physics::Quat& b) {
    physics::Quat t;
    a.multiply2(b, t);
    return t;
}

physics::Quat axisAngle(const physics::Vec3& axis, double angle) {
    return physics::Quat::axisAngle(axis, angle);
}

}  // namespace vaylo
