// Frame conversions between the world and a frame given by a position and an orientation.
#pragma once

#include "app/physics/math/quat.h"
#include "app/physics/math/vec3.h"

namespace vaylo::physics {

struct Transform {
    Vec3 position;
    Quat quaternion;

    // conj(quaternion) applied to (worldPoint − position); the quaternion is not changed.
    static Vec3& pointToLocalFrame(const Vec3& position, const Quat& quaternion,
                                   const Vec3& worldPoint, Vec3& result);
    // worldVector rotated by the inverse rotation (the quaternion with its w negated).
    static Vec3& vectorToLocalFrame(const Quat& quaternion, const Vec3& worldVector, Vec3& result);
};

}  // namespace vaylo::physics
