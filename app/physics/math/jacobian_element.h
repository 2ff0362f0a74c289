// One body's side of a solver row: the spatial (linear) and rotational parts of the Jacobian.
#pragma once

#include "app/physics/math/vec3.h"

namespace vaylo::physics {

struct JacobianElement {
    Vec3 spatial;
    Vec3 rotational;

    // spatial · s + rotational · r, in double precision.
    double multiplyVectors(const Vec3& s, const Vec3& r) const {
        return spatial.dot(s) + rotational.dot(r);
    }
};

}  // namespace vaylo::physics
