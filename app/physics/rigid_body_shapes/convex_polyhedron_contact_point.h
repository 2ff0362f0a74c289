// One contact point produced by clipping hull B's incident face against hull A.
#pragma once

#include "app/physics/math/vec3.h"

namespace vaylo::physics {

struct ConvexPolyhedronContactPoint {
    Vec3 point;    // on B's incident face, world frame
    Vec3 normal;   // world normal of A's reference face, out of A towards B
    double depth;  // signed distance from A's reference plane; negative when penetrating
};

}  // namespace vaylo::physics
