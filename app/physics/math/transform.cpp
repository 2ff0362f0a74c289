/*
 * Converts world points and directions into a frame given by a position and a quaternion. A point
 * is first made relative to the frame's position and then rotated back, while a direction is only
 * rotated.
 */
#include "app/physics/math/transform.h"

namespace vaylo::physics {

Vec3& Transform::pointToLocalFrame(const Vec3& position, const Quat& quaternion,
                                   const Vec3& worldPoint, Vec3& result) {
    Vec3 relative;
    worldPoint.sub2(position, relative);
    // Negating x, y and z gives the conjugate, which is the inverse rotation for a unit
    // quaternion.
    const Quat conjugate(-double(quaternion.x), -double(quaternion.y), -double(quaternion.z),
                         quaternion.w);
    return conjugate.vmult(relative, result);
}

Vec3& Transform::vectorToLocalFrame(const Quat& quaternion, const Vec3& worldVector, Vec3& result) {
    // Working on a copy keeps the caller's quaternion untouched (and shareable).
    const Quat inverse(quaternion.x, quaternion.y, quaternion.z, -double(quaternion.w));
    return inverse.vmult(worldVector, result);
}

}  // namespace vaylo::physics
