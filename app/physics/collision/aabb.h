// Axis-aligned bounding box.
#pragma once

#include "app/physics/math/vec3.h"

namespace vaylo::physics {

struct AABB {
    Vec3 lowerCorner;
    Vec3 upperCorner;

    AABB& copy(const AABB& other);
    AABB clone() const { return *this; }
    // Grows this box to enclose other; a NaN on either side stays NaN.
    void extend(const AABB& other);
    // Whether other lies inside this box (touching faces count as inside).
    bool contains(const AABB& other) const;
};

}  // namespace vaylo::physics
